/*
 * Implements rotation, composition, inversion and the bounding box of a transformed rectangle for
 * a six-field affine matrix whose translation row is tx, ty.
 */
#include "platform/ui/toolkit/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace platform {

AffineTransform AffineTransform::rotation(double radians) {
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  return {cosine, sine, -sine, cosine, 0, 0};
}

// This transform applies first, then `then`: translating by (5, 0) and then scaling by 2 gives tx
// = 10.
AffineTransform AffineTransform::concatenating(const AffineTransform& then) const {
  return {a * then.a + b * then.c,
          a * then.b + b * then.d,
          c * then.a + d * then.c,
          c * then.b + d * then.d,
          tx * then.a + ty * then.c + then.tx,
          tx * then.b + ty * then.d + then.ty};
}

AffineTransform AffineTransform::inverted() const {
  const double determinant = a * d - b * c;
  // A singular or non-finite matrix has no inverse and yields a default-constructed transform
  // instead.
  if (determinant == 0 || !std::isfinite(determinant)) {
    return {};
  }
  // For scale (2, 4) with translation (6, 8) the determinant is 8, giving scale (0.5, 0.25) and
  // translation (-3, -2).
  return {d / determinant,
          -b / determinant,
          -c / determinant,
          a / determinant,
          (c * ty - d * tx) / determinant,
          (b * tx - a * ty) / determinant};
}

Rect AffineTransform::apply(const Rect& rect) const {
  const Point corners[] = {apply(rect.origin),
                           apply(Point{rect.origin.x + rect.size.width, rect.origin.y}),
                           apply(Point{rect.origin.x, rect.origin.y + rect.size.height}),
                           apply(Point{rect.origin.x + rect.size.width, rect.origin.y + rect.size.height})};
  // The result is the axis-aligned box around all four corners, so a 90-degree rotation turns a 10
  // by 20 rectangle into about 20 by 10.
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Point& corner : corners) {
    minX = std::min(minX, corner.x);
    maxX = std::max(maxX, corner.x);
    minY = std::min(minY, corner.y);
    maxY = std::max(maxY, corner.y);
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

}  // namespace platform
