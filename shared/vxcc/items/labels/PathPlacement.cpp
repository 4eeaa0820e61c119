/*
 * Rebuilds a road-name copy's pixel points for a new scale and reverses the copy so that its text
 * reads upright at the view angle. orientForReading reverses points and screenPoints together, and
 * rescale rebuilds screenPoints from points, so the two stay in step whichever call comes first.
 */
#include "shared/vxcc/items/labels/PathPlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double wrapDegrees(double degrees) {
  // fmod keeps the input's sign, so −30 stays −30 until it is lifted to 330.
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) {
    wrapped += 360.0;
  }
  return wrapped;
}

// The direction is in degrees from the positive x axis of the points' own axes, from −180 to 180.
double directionDegrees(const vec2<float>& from, const vec2<float>& to) {
  return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x) *
         180.0 / std::numbers::pi;
}

// The first segment, from the start or (reversed) from the end, whose ends differ: repeated
// points have no direction and are passed over. False when every point is the same.
bool firstDirection(const std::vector<vec2<float>>& points, bool fromEnd, double& degrees) {
  const std::size_t count = points.size();
  for (std::size_t k = 1; k < count; ++k) {
    const vec2<float>& a = fromEnd ? points[count - k] : points[k - 1];
    const vec2<float>& b = fromEnd ? points[count - k - 1] : points[k];
    if (!(a == b)) {
      degrees = directionDegrees(a, b);
      return true;
    }
  }
  return false;
}

bool usableScale(float scale) {
  return std::isfinite(scale) && scale > 0.0f;
}

}  // namespace

void PathPlacement::rescale(PathPlacement& placement, float newScale) {
  placement.screenPoints.clear();
  if (!usableScale(newScale)) {
    return;
  }
  placement.screenPoints.reserve(placement.points.size());
  for (const vec2<float>& point : placement.points) {
    const vec2<float> scaled{point.x * newScale, -point.y * newScale};
    // Points that coincide after scaling are stored once.
    if (placement.screenPoints.empty() || !(placement.screenPoints.back() == scaled)) {
      placement.screenPoints.push_back(scaled);
    }
  }
  // A placement never scaled still holds its length in map units.
  placement.length *= usableScale(placement.scale) ? newScale / placement.scale : newScale;
  placement.scale = newScale;
  if (placement.firstScale == 0.0f) {
    placement.firstScale = newScale;
  }
}

bool PathPlacement::orientForReading(PathPlacement& placement, int32_t viewAngle) {
  if (viewAngle == placement.angle) {
    return false;
  }
  placement.angle = viewAngle;
  double first = 0.0;
  // The angle is recorded before these checks, so a copy without any direction is not looked at
  // again until the view angle changes.
  if (placement.points.size() < 2 || !firstDirection(placement.points, false, first)) {
    return false;
  }
  // s is the reading direction from the start. t is the direction read from the end: it comes from
  // the last segment, or is s + 180 for a two-point copy.
  const double s = wrapDegrees(viewAngle + first);
  double t = s + 180.0;
  if (placement.points.size() > 2) {
    double last = 0.0;
    firstDirection(placement.points, true, last);
    t = viewAngle + last;
  }
  t = wrapDegrees(t);
  // A direction more than 85 degrees away from straight right counts as upside down. Example:
  // first direction 170 at view angle 0 gives s = 170, which is upside down; a two-point copy gets
  // t = 350, which reads upright, so the copy is reversed.
  const bool upsideDown = s > 85.0 && s < 275.0;
  const bool reversedReads = t <= 85.0 || t >= 275.0;
  if (!upsideDown || !reversedReads) {
    return false;
  }
  std::reverse(placement.points.begin(), placement.points.end());
  std::reverse(placement.screenPoints.begin(), placement.screenPoints.end());
  return true;
}
