#pragma once

#include <cstdint>

// Progress towards one via point of the followed route.
struct VXViaPointInfo {
  int32_t id = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t timeTo = 0;      // seconds
  int32_t distanceTo = 0;  // metres
  float longitude = 0.0f;
  float latitude = 0.0f;
};
