#pragma once

#include <cstdint>

#include "shared/vxcc/router/vocabulary/VXRouteFlags.h"

// One kind of custom alternative a request asks for.
struct VXAlternateRouteMode {
  int32_t routeMode = 0;
  int32_t routeCount = 0;
  // The interface layer always sends -1.
  int32_t maxRoutes = -1;
  VXRouteFlags flags;

  bool operator==(const VXAlternateRouteMode&) const = default;
};
