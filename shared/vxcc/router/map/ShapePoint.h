#pragma once

#include <cstdint>

// A geometry point of a segment of a tile loaded with geometry.
struct ShapePoint {
  int32_t x = 0;
  int32_t y = 0;
  // Whole degrees towards the previous point (the last point repeats its predecessor's).
  int16_t heading = 0;
  uint16_t level = 0;
  uint32_t segmentId = 0;
  uint32_t nameReference = 0;
};
