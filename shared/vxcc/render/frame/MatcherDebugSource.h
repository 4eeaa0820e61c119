#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/data/formats/SBriefSegment.h"
#include "shared/vxcc/render/frame/MatcherDebugSnapshot.h"

// What the map's debug overlay reads of the matcher. The renderer sees the matcher only
// through this, so the positioning code, which drives the renderer, stays above it.
class MatcherDebugSource {
 public:
  virtual ~MatcherDebugSource() = default;
  // A copy of the matcher's debugging state, taken under its locks.
  virtual void copyDebugSnapshot(MatcherDebugSnapshot& snapshot) = 0;
  // The filtered speed in m/s that thins out the pop-up street names; 0 when unknown.
  virtual double getCurrentSpeed() { return 0.0; }
  // The matcher's own navigation mode; in simulation (2) the heading indicator turns with
  // the view rather than with the position's heading.
  virtual int32_t matcherMode() { return 0; }
  // The segment of the last successful matching (tile id and segment index), copied under
  // the matcher's lock; tile id −1 while nothing is matched. The terrain holds the marker
  // flat on raised roads by it.
  virtual SBriefSegment matchedSegment() { return {}; }
  // The place tracker's tracked places and watched polyline (place type 0) as Mercator
  // positions, copied under its mutex; both empty while no tracker runs.
  virtual void copyTrackerDebug(std::vector<vec2<int32_t>>& places,
                                std::vector<vec2<int32_t>>& watched) {
    places.clear();
    watched.clear();
  }
};
