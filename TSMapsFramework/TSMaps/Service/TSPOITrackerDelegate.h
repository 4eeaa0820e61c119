#pragma once

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSDetectedPOI.h"

class TSPOITracker;

// The receiver of the places the engine found ahead. Its one method is optional: a delegate
// overrides it and answers true to respondsTo for it; the tracker asks before every call.
class TSPOITrackerDelegate {
 public:
  enum class Method {
    DidDectectPOIsWithType,
  };

  virtual ~TSPOITrackerDelegate() = default;

  virtual bool respondsTo(Method /*method*/) const { return false; }

  // The places of `type` that qualify at the current position, nearest first (empty once
  // none is left). Called on the engine's thread that found them.
  virtual void poiTrackerDidDectectPOIsWithType(
      TSPOITracker& /*tracker*/, const std::vector<std::shared_ptr<TSDetectedPOI>>& /*pois*/,
      int /*type*/) {}
};
