#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/items/pipeline/ItemBox.h"

// A one-way road element that arrows are placed along later: whether it runs on, beneath
// or above the other roads, its box and its points, all in Mercator units.
struct OneWayArrowRecord {
  enum Level : int32_t { kPlain = 0, kLower = 1, kUpper = 2 };

  int32_t level = kPlain;
  ItemBox box;
  std::vector<vec2<int32_t>> points;
};
