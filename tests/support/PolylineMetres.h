#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/MercatorScale.h"

// Metres from a position to a polyline of world points, measured from the position's unrounded
// Mercator place: rounding it to whole world units alone would move it by up to a metre.
inline double metresToPolyline(double latitude, double longitude,
                               const std::vector<MercatorPosition>& points) {
  const vec2<double> p = gpsToMercator(longitude, latitude);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const double ax = points[k].x;
    const double ay = points[k].y;
    const double dx = points[k + 1].x - ax;
    const double dy = points[k + 1].y - ay;
    const double squared = dx * dx + dy * dy;
    const double t =
        squared > 0.0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / squared, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
  }
  return best * metresPerUnitAt(p.y);
}
