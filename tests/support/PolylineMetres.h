#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"

// Metres from a position to a polyline of world points, measured from the position's unrounded
// Mercator place: rounding it to whole world units alone would move it by up to a metre.
inline double metresToPolyline(double latitude, double longitude,
                               const std::vector<MercatorPosition>& points) {
  const vec2<double> p = gpsToMercator(longitude, latitude);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const PieceFoot foot = footOnPiece(p.x, p.y, points[k], points[k + 1]);
    best = std::min(best, std::hypot(p.x - foot.x, p.y - foot.y));
  }
  return best * metresPerUnitAt(p.y);
}
