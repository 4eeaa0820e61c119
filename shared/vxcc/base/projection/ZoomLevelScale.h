#pragma once

#include <cmath>

// The map's geometry is built in the units of zoom level 17; a style zoom level draws it
// at 2^(zoom - 17) of that size.
constexpr int kUnitZoomLevel = 17;

inline float zoomLevelScale(int zoom) {
  return std::ldexp(1.0f, zoom - kUnitZoomLevel);
}
