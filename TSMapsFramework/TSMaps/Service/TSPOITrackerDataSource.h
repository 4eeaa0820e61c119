#pragma once

#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOI.h"
#include "platform/location/Location.h"

class TSPOITracker;

// Supplies the places the tracker watches. Asked on the tracker's queue whenever the engine
// wants the places around a position, once per tracked type in the order the types were
// given; the tracker asks without checking first that it answers.
class TSPOITrackerDataSource {
 public:
  virtual ~TSPOITrackerDataSource() = default;

  // The places of `type` within `radius` metres of the coordinate. An empty answer leaves the
  // engine no places of the type; null entries, which the kit holds where a host put an
  // element of another class, are skipped.
  virtual std::vector<std::shared_ptr<TSTrackablePOI>>
  poiTrackerTrackablePOIsAroundLocationInRadiusWithType(TSPOITracker& tracker,
                                                        const platform::Location& coordinate,
                                                        int radius, int type) = 0;
};
