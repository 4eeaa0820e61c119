#pragma once

#include <cstdint>
#include <string>

// One point of a track as the flat interface hands it over: degrees, metres, and the GPX
// time text as written in the file.
struct VXTracksPoint {
  double latitude = 0.0;
  double longitude = 0.0;
  double elevation = 0.0;
  // Degrees; -1 unknown.
  int32_t course = -1;
  std::string time;
};
