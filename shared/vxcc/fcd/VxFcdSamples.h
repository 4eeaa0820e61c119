#pragma once

#include <cstdint>

// The samples floating-car data takes from the device, as the flat interface fills them.
namespace VxFcd {

struct Location {
  float latitude = 0.0f;
  float longitude = 0.0f;
  // Metres, truncated.
  int32_t horizontalAccuracy = 0;
  int32_t verticalAccuracy = 0;
  // Metres, truncated toward zero to a tenth.
  float altitude = 0.0f;
  // Degrees.
  float course = 0.0f;
  // Metres per second, truncated toward zero to a hundredth.
  float speed = 0.0f;
  // Seconds since the trip start; the collector sets it.
  float time = 0.0f;
};

struct BarometerData {
  // Relative altitude in metres, truncated toward zero to a tenth.
  float altitude = 0.0f;
  // Seconds since the trip start; the collector sets it.
  float time = 0.0f;
};

}  // namespace VxFcd
