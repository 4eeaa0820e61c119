#pragma once

#include <cmath>

// Metres per Mercator unit on the row y: 40,040 km round the equator, scaled by the cosine of
// the row's latitude atan(sinh((2^24 - y) * pi / 2^24)), pi / 2^24 taken as 1.8725352e-7.
inline double metresPerUnitAt(double y) {
  const double latitude = std::atan(std::sinh((16777216.0 - y) * 1.8725352e-7));
  return std::cos(latitude) * 40040000.0 / 33554432.0;
}
