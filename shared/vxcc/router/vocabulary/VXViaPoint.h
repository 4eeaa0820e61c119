#pragma once

#include <cstdint>

// A via point handed to the route manager; the two words and the flag are passed on
// unchanged.
struct VXViaPoint {
  int32_t identifier = 0;
  float longitude = 0.0f;
  float latitude = 0.0f;
  int32_t value1 = 0;
  int32_t value2 = 0;
  bool flag = false;

  bool operator==(const VXViaPoint&) const = default;
};
