#pragma once

#include <cstdint>
#include <string>

// A named waypoint the host adds to a position log.
struct VXLogWaypoint {
  // Seconds since the epoch; the GPX log takes 0 as the current time.
  int32_t time = 0;
  double latitude = 0.0;
  double longitude = 0.0;
  // Metres.
  double altitude = 0.0;
  std::string name;
  std::string description;
};
