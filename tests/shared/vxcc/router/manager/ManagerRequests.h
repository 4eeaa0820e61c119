#pragma once

// The route manager inputs the online tests ask for: a car route the fastest way between two
// points and a car's reachable area from a point, in a connection mode (0 online, 1 on board,
// 2 hybrid).

#include <array>
#include <cstdint>

#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace manager_requests {

inline SRouteManagerInput carRoute(int32_t connectionMode, int32_t computeFlags,
                                   std::array<int32_t, 2> from, std::array<int32_t, 2> to) {
  SRouteManagerInput input;
  input.connectionMode = connectionMode;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.computeFlags = computeFlags;
  input.startMercator = from;
  input.destinationMercator = to;
  input.startGeo = inputGeoOf(input.startMercator);
  input.destinationGeo = inputGeoOf(input.destinationMercator);
  return input;
}

// Reachable in `seconds` by car.
inline SRouteManagerInput carArea(int32_t connectionMode, std::array<int32_t, 2> start,
                                  int32_t seconds) {
  SRouteManagerInput input;
  input.connectionMode = connectionMode;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.reachRequest = true;
  input.unit = 0;
  input.range = seconds;
  input.startMercator = start;
  input.startGeo = inputGeoOf(input.startMercator);
  return input;
}

}  // namespace manager_requests
