#pragma once

#include <cstdint>

#include "shared/vxcc/router/vocabulary/RouteMode.h"

struct VXRouteFlags;
struct VXRouteRequest;

// Profile, option, speed kind and the route flags of one computation.
struct SRouteProfile {
  int32_t profile = 0;
  int32_t option = 0;
  int32_t speedKind = 0;
  bool avoidTollRoads = false;
  bool avoidHighways = false;
  bool avoidFerryLines = false;
  bool useLiveTraffic = false;
  bool useSlopes = false;
  bool useLiveTrafficETA = false;
  bool avoidBicycleWalk = false;
  bool avoidBicycleCarry = false;
  bool useIncidents = false;

  bool operator==(const SRouteProfile&) const = default;

  // Profile 0, option 1, speed kind 0, no flags.
  void reset();
  // Profile, option and speed kind of the mode (-1, -1, 0 outside 0..11); flags kept.
  void fromRouteMode(int32_t mode);
  // The whole record from a mode and a request's flags; incidents are never asked for
  // this way.
  void fromRouteModeAndFlags(int32_t mode, const VXRouteFlags& flags);
  // The whole record from the request's route mode and route flags.
  void fromRouteRequest(const VXRouteRequest& request);
  // The mode the record stands for, or -1.
  int32_t toRouteMode() const;

  // The record in one number (the route server's "profileCode"): profile in bits 0-2
  // (pedestrian and bicycle(25) swapped, 7 for none), option in 3-5 and speed kind in
  // 6-8 (7 for none), the nine flags in 9-17.
  uint32_t encodeProfileCode() const;
  // The whole record from a code. Codes that name no profile or speed kind give profile 6
  // and speed kind 3, which have no name; bits 18-31 are ignored.
  void decodeProfileCode(uint32_t code);
};
