#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians);

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This map followed by `then`.
  AffineTransform concatenating(const AffineTransform& then) const;
  // The inverse map; the identity when this one cannot be inverted.
  AffineTransform inverted() const;
  Point apply(Point point) const { return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty}; }
  // The bounding box of the mapped rectangle.
  Rect apply(const Rect& rect) const;

  bool operator==(const AffineTransform&) const = default;
};

}  // namespace platform
