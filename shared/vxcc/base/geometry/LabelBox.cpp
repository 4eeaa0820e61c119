/*
 * Builds an oriented label box from a segment: initFromSegment sets corners, integer bounds,
 * centre, radius and two axes, then computeAxisInterval fills each axis's interval through
 * projectOnAxis, which relies on the squared length stored just before it.
 */
#include "shared/vxcc/base/geometry/LabelBox.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

double LabelBox::initFromSegment(LabelBox& box, float x1, float y1, float x2, float y2,
                                 float thickness) {
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  double nx = 0.0;
  double ny = 0.0;
  if (length > 0.0) {
    // (nx, ny) is the left normal of length thickness / 2: segment (0, 0)→(10, 0) with thickness 4
    // gives n = (0, 2) and corners (0, 2), (10, 2), (0, −2), (10, −2).
    nx = -dy * thickness / length / 2;
    ny = dx * thickness / length / 2;
  }
  const auto corner = [](double x, double y) {
    return vec2<float>(static_cast<float>(x), static_cast<float>(y));
  };
  box.corners[0] = corner(x1 + nx, y1 + ny);
  box.corners[1] = corner(x2 + nx, y2 + ny);
  box.corners[2] = corner(x1 - nx, y1 - ny);
  box.corners[3] = corner(x2 - nx, y2 - ny);
  // Reset to the empty box so that the first corner sets all four limits.
  box.bounds = IntBox();
  for (const vec2<float>& c : box.corners) {
    box.bounds.add(vec2<int>(saturatingTruncate(c.x), saturatingTruncate(c.y)));
  }
  box.center = corner((static_cast<double>(x1) + x2) / 2, (static_cast<double>(y1) + y2) / 2);
  box.radius = static_cast<float>(std::max(length, static_cast<double>(thickness)));
  box.axes[0] = {box.corners[1].x - box.corners[0].x, box.corners[1].y - box.corners[0].y};
  box.axes[1] = {box.corners[1].x - box.corners[3].x, box.corners[1].y - box.corners[3].y};
  computeAxisInterval(box, 0);
  computeAxisInterval(box, 1);
  return length;
}

double LabelBox::projectOnAxis(int axis, const vec2<float>& point) const {
  const vec2<float>& a = axes[axis];
  const double ax = a.x;
  const double ay = a.y;
  // k carries one factor of the squared length; multiplying by ax² + ay² adds the second, so the
  // result is the dot product times the squared length squared.
  const double k = axisLengthSquared[axis] * (point.x * ax + point.y * ay);
  return ax * ax * k + ay * ay * k;
}

void LabelBox::computeAxisInterval(LabelBox& box, int axis) {
  const vec2<float>& a = box.axes[axis];
  // Must be stored before the projections below, which read it.
  box.axisLengthSquared[axis] = static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y;
  double low = box.projectOnAxis(axis, box.corners[0]);
  double high = low;
  for (int i = 1; i < 4; ++i) {
    const double value = box.projectOnAxis(axis, box.corners[i]);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  box.intervalMin[axis] = low;
  box.intervalMax[axis] = high;
}
