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

// No sensor of this system produces these; chunks and packets carry them because the
// upload format has a place for them.
struct Acceleration {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  // Uploaded truncated to whole numbers.
  float fourth = 0.0f;
  float fifth = 0.0f;
  float sixth = 0.0f;
  // Seconds since the trip start.
  float time = 0.0f;
};

}  // namespace VxFcd
