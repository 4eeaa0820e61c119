/*
 * Rectangle tests and constructions built on the inline edge helpers: containment with half-open
 * edges, emptiness, intersection, offsetting and insetting.
 */
#include "platform/ui/toolkit/GeometryFunctions.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool rectContainsPoint(const Rect& rect, Point point) {
  return point.x >= minX(rect) && point.x < maxX(rect) && point.y >= minY(rect) &&
         point.y < maxY(rect);
}

bool rectIsEmpty(const Rect& rect) {
  // Written as negations so that a NaN width or height, which fails every comparison, counts as
  // empty, as do zero and negative sizes.
  return !(rect.size.width > 0) || !(rect.size.height > 0);
}

Rect rectIntersection(const Rect& a, const Rect& b) {
  const double left = std::max(minX(a), minX(b));
  const double top = std::max(minY(a), minY(b));
  const double right = std::min(maxX(a), maxX(b));
  const double bottom = std::min(maxY(a), maxY(b));
  // Touching edges give no overlap: {0,0,10,10} and {10,0,5,5} give left 10 and right 10, so the
  // result is the empty rectangle at the origin.
  if (!(right > left) || !(bottom > top)) {
    return {};
  }
  return {{left, top}, {right - left, bottom - top}};
}

bool rectsIntersect(const Rect& a, const Rect& b) {
  return !rectIsEmpty(rectIntersection(a, b));
}

Rect rectOffset(const Rect& rect, double dx, double dy) {
  return {{rect.origin.x + dx, rect.origin.y + dy}, rect.size};
}

Rect rectInset(const Rect& rect, double dx, double dy) {
  // Insetting by more than half a side clamps that side to 0, while the origin still moves by the
  // full inset.
  return {{rect.origin.x + dx, rect.origin.y + dy},
          {std::max(0.0, rect.size.width - 2 * dx), std::max(0.0, rect.size.height - 2 * dy)}};
}

bool isFinitePoint(Point point) {
  return std::isfinite(point.x) && std::isfinite(point.y);
}

}  // namespace platform
