#pragma once

#include "shared/vxcc/positioning/MatcherDebugSnapshot.h"

// What the map's debug overlay reads of the matcher. The renderer sees the matcher only
// through this, so the positioning code, which drives the renderer, stays above it.
class MatcherDebugSource {
 public:
  virtual ~MatcherDebugSource() = default;
  // A copy of the matcher's debugging state, taken under its locks.
  virtual void copyDebugSnapshot(MatcherDebugSnapshot& snapshot) = 0;
  // The filtered speed in m/s that thins out the pop-up street names; 0 when unknown.
  virtual double getCurrentSpeed() { return 0.0; }
};
