#pragma once

#include <cstdint>

// A custom traffic incident's effect on one directed segment.
struct CustomRoutingItem {
  double delayFactor = 0.0;
  int32_t incidentId = 0;
};
