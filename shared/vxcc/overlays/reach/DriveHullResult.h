#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// A reachable area as the route manager computed it: a four-point frame, then the rings of
// the area's outline, in Mercator. The overlay builds its geometry once, relative to the
// origin it stores here.
struct DriveHullResult {
  int32_t status = 0;
  std::vector<vec2<int32_t>> points;
  std::vector<uint16_t> ringSizes;
  bool built = false;
  int32_t originX = 0;
  int32_t originY = 0;
};
