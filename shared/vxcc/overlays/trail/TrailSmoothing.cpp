/*
 * Rounds polyline corners by repeated corner cutting: smoothPolyline trims repeated end points,
 * then runs cutCorners pass after pass, swapping two buffers, until a pass cuts nothing, the level
 * is reached or the point cap is near. Each pass keeps both end points and either keeps each inner
 * corner or replaces it by three points.
 */
#include "shared/vxcc/overlays/trail/TrailSmoothing.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "shared/vxcc/base/projection/Planar.h"

namespace {

// Coordinates within this of each other on both axes count as one point.
constexpr float kSamePoint = 1e-6f;

bool samePoint(const vec2<float>& a, const vec2<float>& b) {
  return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

float legLength(const vec2<float>& a, const vec2<float>& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

vec2<float> midpoint(const vec2<float>& a, const vec2<float>& b) {
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

// One pass over `in`; answers whether any corner was cut.
bool cutCorners(const std::vector<vec2<float>>& in, std::vector<vec2<float>>& out, float maxSegment,
                float minRadians, float maxRadians, bool testAngles) {
  out.clear();
  out.push_back(in.front());
  bool cut = false;
  for (std::size_t i = 1; i + 1 < in.size(); ++i) {
    const vec2<float>& previous = in[i - 1];
    const vec2<float>& corner = in[i];
    const vec2<float>& next = in[i + 1];
    // A corner that repeats its predecessor is dropped, not cut.
    if (samePoint(corner, previous)) {
      continue;
    }
    bool keep = legLength(previous, corner) > maxSegment || legLength(corner, next) > maxSegment;
    if (!keep && testAngles) {
      const float inX = corner.x - previous.x;
      const float inY = corner.y - previous.y;
      const float outX = next.x - corner.x;
      const float outY = next.y - corner.y;
      // The cross and dot products of the two legs feed the turn; a turn past 90° is folded back,
      // so 120° is tested as 60°.
      float turn = std::fabs(FastAtan2(inX * outY - inY * outX, inX * outX + inY * outY));
      if (turn > std::numbers::pi_v<float> / 2.0f) {
        turn = std::numbers::pi_v<float> - turn;
      }
      keep = turn < minRadians || turn > maxRadians;
    }
    if (keep) {
      out.push_back(corner);
      continue;
    }
    const vec2<float> before = midpoint(previous, corner);
    const vec2<float> after = midpoint(corner, next);
    out.push_back(before);
    // Example: previous (0,0), corner (2,0), next (2,2) give (1,0), (5/3,1/3) and (2,1).
    out.push_back({(before.x + after.x + corner.x) / 3.0f, (before.y + after.y + corner.y) / 3.0f});
    out.push_back(after);
    cut = true;
  }
  out.push_back(in.back());
  return cut;
}

}  // namespace

void smoothPolyline(int level, const vec2<float>* points, std::size_t count,
                    std::vector<vec2<float>>& out, float maxSegment, float minAngle,
                    float maxAngle) {
  out.clear();
  if (points == nullptr || count == 0) {
    return;
  }
  std::size_t first = 0;
  std::size_t end = count;
  // Trimming stops with one point left, so A,A,A yields just A, and A,A,B,B yields A,B.
  while (end - first > 1 && samePoint(points[end - 1], points[end - 2])) {
    --end;
  }
  while (end - first > 1 && samePoint(points[first], points[first + 1])) {
    ++first;
  }
  out.assign(points + first, points + end);
  // Two points have no inner corner to cut.
  if (level <= 0 || out.size() <= 2) {
    return;
  }
  constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
  const bool testAngles = minAngle != maxAngle;
  std::vector<vec2<float>> other;
  for (int pass = 0; pass < level; ++pass) {
    // A pass can triple every inner point.
    if (out.size() > kMaxSmoothedPoints / 3) {
      break;
    }
    const bool cut =
        cutCorners(out, other, maxSegment, minAngle * kRadians, maxAngle * kRadians, testAngles);
    // other is cleared by cutCorners and reused as the next pass's output.
    std::swap(out, other);
    if (!cut) {
      break;
    }
  }
}
