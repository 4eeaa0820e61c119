/*
 * Independent single-precision plane helpers that return through values or output references.
 * Degenerate inputs are handled as explicit cases: zero-length sides, parallel segments and x = 0.
 */
#include "shared/vxcc/base/projection/Planar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707963f;
// The constant of the rational approximation atan(z) ~ z / (1 + 0.28 z^2).
constexpr double kAtanFactor = 0.28;

float distance(vec2<float> a, vec2<float> b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

void projectPointOnSegment(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float>& foot,
                           float& lengthFromA, float& lengthToB) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float squaredLength = dx * dx + dy * dy;
  if (squaredLength == 0.0f) {
    foot = a;
    lengthFromA = 0.0f;
    lengthToB = 0.0f;
    return;
  }
  // Below t = 0 or above t = 1 the foot snaps to the nearer end. For example, A=(0,0), B=(4,0) and
  // P=(1,3) give t=0.25, the foot (1,0), and lengths 1 and 3.
  const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / squaredLength;
  const float length = std::sqrt(squaredLength);
  if (t <= 0.0f) {
    foot = a;
    lengthFromA = 0.0f;
    lengthToB = length;
  } else if (t >= 1.0f) {
    foot = b;
    lengthFromA = length;
    lengthToB = 0.0f;
  } else {
    foot = {a.x + t * dx, a.y + t * dy};
    lengthFromA = length * t;
    lengthToB = length * (1.0f - t);
  }
}

float angleBetweenSegments(vec2<float> p0, vec2<float> p1, vec2<float> p2) {
  const float a = distance(p0, p1);
  const float b = distance(p1, p2);
  if (a == 0.0f || b == 0.0f) {
    return 0.0f;
  }
  const float c = distance(p0, p2);
  // Uses the law of cosines. Rounding can push the cosine just past ±1, where acos returns NaN, so
  // it is clamped. The points (0,0), (1,0), (2,0) give -1 and so pi.
  const float cosine = (a * a + b * b - c * c) / (2.0f * a * b);
  return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

float FastAtan2(float y, float x) {
  if (x == 0.0f) {
    if (y > 0.0f) {
      return kHalfPi;
    }
    return y < 0.0f ? -kHalfPi : 0.0f;
  }
  const float z = y / x;
  // Below slope 1 the rational form is used directly, and it is shifted by pi into the left
  // half-plane.
  if (std::fabs(z) < 1.0f) {
    const double zd = z;
    const auto r = static_cast<float>(zd / (1.0 + kAtanFactor * zd * zd));
    if (x < 0.0f) {
      return y < 0.0f ? r - kPi : r + kPi;
    }
    return r;
  }
  // At slope 1 or more the code uses atan(z) = pi/2 - atan(1/z) with the same rational form, which
  // lands in (0, pi). Subtracting pi moves y < 0 into the lower half. For example, y = x = 1 gives
  // 0.7896 against pi/4 = 0.7854.
  const float zSquared = z * z;
  const auto r = static_cast<float>(kHalfPi - z / (zSquared + kAtanFactor));
  return y < 0.0f ? r - kPi : r;
}

bool segmentIntersection(vec2<float> a, vec2<float> b, vec2<float> c, vec2<float> d,
                         vec2<float>& intersection) {
  const vec2<float> r{b.x - a.x, b.y - a.y};
  const vec2<float> s{d.x - c.x, d.y - c.y};
  const vec2<float> q{a.x - c.x, a.y - c.y};
  const float denominator = r.x * s.y - r.y * s.x;
  // Parallel or collinear segments have a zero cross product and never count as crossing, even
  // when they overlap.
  if (denominator == 0.0f) {
    return false;
  }
  const float uNumerator = r.x * q.y - r.y * q.x;
  const float tNumerator = q.y * s.x - q.x * s.y;
  // t and u are their numerators over the denominator. Comparing the numerators against the
  // denominator places both parameters in [0, 1], or strictly inside it, without dividing.
  if (denominator > 0.0f) {
    if (uNumerator < 0.0f || uNumerator > denominator || tNumerator < 0.0f ||
        tNumerator > denominator) {
      return false;
    }
  } else if (uNumerator >= 0.0f || uNumerator <= denominator || tNumerator >= 0.0f ||
             tNumerator <= denominator) {
    return false;
  }
  const float t = tNumerator / denominator;
  intersection = {a.x + t * r.x, a.y + t * r.y};
  return true;
}
