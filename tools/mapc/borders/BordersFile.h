#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/mapc/borders/BorderPolylines.h"

namespace mapc {

// The globe's radius in model units, as the engine's globe mesh has it.
constexpr double kGlobeRadius = 6553600.0;

// A point of the globe's model space: longitude and latitude in degrees. Kept apart from
// the engine's own conversion on purpose, so a test comparing the two catches a drift.
std::array<float, 3> globePoint(double longitude, double latitude);

// The engine's "borders.p3d": the polyline count, then per polyline a reserved 0, the point
// count and the points as globe points, all 32-bit little-endian.
std::string encodeBordersFile(const std::vector<LonLatPolyline>& polylines);

}  // namespace mapc
