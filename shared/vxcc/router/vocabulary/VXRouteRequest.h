#pragma once

#include <cstdint>

#include "shared/vxcc/router/vocabulary/VXRouteRequestOptions.h"

// A route request from the interface layer; positions in degrees.
struct VXRouteRequest {
  double startLongitude = 0.0;
  double startLatitude = 0.0;
  double destinationLongitude = 0.0;
  double destinationLatitude = 0.0;
  // 0 online, 1 on board, 2 hybrid.
  int32_t connectionMode = 0;
  int32_t routeMode = 0;
  int32_t optionBits = 0;
  VXRouteRequestOptions options;

  bool operator==(const VXRouteRequest&) const = default;
};
