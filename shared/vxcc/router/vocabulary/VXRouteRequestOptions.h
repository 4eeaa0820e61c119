#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shared/vxcc/router/vocabulary/VXAlternateRouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteFlags.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"

// Everything of a route request besides its two ends, connection, mode and option bits.
struct VXRouteRequestOptions {
  // Metres; only a width above 0 asks for a corridor.
  float corridorWidth = 0.0f;
  // Download the corridor, wait for it, the destination is a point, draw the route.
  std::array<bool, 4> requestSwitches{false, false, true, true};
  VXRouteFlags routeFlags;
  // 0 none, 1 default, 2 custom, 3 default with traffic.
  int32_t alternativesKind = 0;
  // Routes asked for with custom alternatives.
  int32_t alternativesCount = 1;
  std::vector<VXAlternateRouteMode> alternativeModes;
  // Filters the custom alternatives.
  bool alternativesFlag = false;
  // In visiting order.
  std::vector<VXViaPoint> viaPoints;
  // 0..3, the via type of the computation.
  int32_t viaMode = 0;

  bool operator==(const VXRouteRequestOptions&) const = default;
};
