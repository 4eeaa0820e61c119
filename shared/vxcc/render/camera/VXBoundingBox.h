#pragma once

#include <cstdint>

// A box of the Mercator world as the flat interface passes it.
struct VXBoundingBox {
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t maxX = 0;
  int32_t maxY = 0;

  bool operator==(const VXBoundingBox&) const = default;
};
