#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/router/vocabulary/VXViaPointInfo.h"

// What the host reads about one route: its id and mode, the kinds of road it takes, its
// times and the state of its via points.
struct VXRouteInfo {
  // -1 while the route is unknown.
  int32_t routeId = -1;
  // -1 before a route fills it.
  int32_t routeMode = -1;
  bool hasHighways = false;
  bool hasTolls = false;
  bool hasFerries = false;
  // Seconds.
  int32_t estimatedTime = 0;
  int32_t timeWithoutTraffic = 0;
  bool usesLiveTraffic = false;
  std::vector<VXViaPointInfo> viaPoints;
};
