#pragma once

#include <algorithm>
#include <cmath>

// A point on screen in pixels.
struct ScreenPoint {
  double x = 0.0;
  double y = 0.0;
};

// The distance from `p` to the nearest point of the segment from `a` to `b` (to `a` when the
// two meet).
inline double distanceToSegment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  const double t =
      squared > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
