#pragma once

#include <cstdint>

// A change of route durations caused by traffic, as the traffic-update callback gets it.
struct VXTrafficUpdateData {
  int32_t type = 0;
  int32_t oldDurationOfCurrentRoute = 0;
  int32_t newDurationOfCurrentRoute = 0;
  int32_t durationOfNewRoute = 0;
};
