/*
 * Builds the three float vertex streams for wide lines from a list of anchor points. appendStrip
 * writes a triangle strip with side factors and normal angles. appendCaps writes six vertices at
 * each end. appendSegments writes two triangles per segment, each carrying neighbouring directions
 * and turns. All three append to the caller's vector without clearing it, and none writes anything
 * for fewer than two points (appendSegments through a segment count of zero). The helpers in the
 * anonymous namespace supply the angles, lengths and signed turns all three rely on.
 */
#include "tests/shared/vxcc/style/gl/LineStreams.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.5707963f;
// Turns sharper than 150 degrees fold instead of mitring.
constexpr float kFoldLimit = 0.5235988f;

// Direction of travel in radians, within [-pi, pi], as atan2 returns it.
float angleOf(const LinePoint& from, const LinePoint& to) {
  return std::atan2(to.y - from.y, to.x - from.x);
}

float lengthOf(const LinePoint& from, const LinePoint& to) {
  return std::hypot(to.x - from.x, to.y - from.y);
}

// Signed turn from direction a->b to b->c, from atan2(cross, dot), so it lies in [-pi, pi] and is
// positive for a left turn; e.g. (0,0), (1,0), (1,1) gives cross 1, dot 0, so pi/2.
float turnBetween(const LinePoint& a, const LinePoint& b, const LinePoint& c) {
  const float ux = b.x - a.x;
  const float uy = b.y - a.y;
  const float vx = c.x - b.x;
  const float vy = c.y - b.y;
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Writes x and y, then every value of rest in order, so the size of rest sets the stream's stride.
void pushVertex(std::vector<float>& out, const LinePoint& point, std::initializer_list<float> rest) {
  out.push_back(point.x);
  out.push_back(point.y);
  out.insert(out.end(), rest);
}

}  // namespace

void appendStrip(std::vector<float>& out, const std::vector<LinePoint>& points,
                 float textureAdvance) {
  const std::size_t n = points.size();
  if (n < 2) {
    return;
  }
  // Only an advance above zero adds the fifth float; the draw side must use the matching stride of
  // 4 or 5.
  const bool textured = textureAdvance > 0.0f;
  auto push = [&](const LinePoint& point, float side, float normal, float texture) {
    pushVertex(out, point, {side, normal});
    if (textured) {
      out.push_back(texture);
    }
  };
  float texture = 0.0f;
  const float firstNormal = angleOf(points[0], points[1]) - kHalfPi;
  // The first two vertices are identical, so the strip opens with a triangle of no area.
  push(points[0], -1.0f, firstNormal, texture);
  push(points[0], -1.0f, firstNormal, texture);
  push(points[0], 1.0f, firstNormal, texture);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // The texture coordinate grows by advance times the incoming segment's length, e.g. 0.125 per
    // unit over 128 units reaches 16.
    texture += textureAdvance * lengthOf(points[i - 1], points[i]);
    const float turn = turnBetween(points[i - 1], points[i], points[i + 1]);
    const float incomingNormal = angleOf(points[i - 1], points[i]) - kHalfPi;
    // Turns within kFoldLimit of a full reversal fold: two vertices on the incoming normal and two
    // on its opposite, e.g. a 170 degree turn leaves about 0.175 rad, under the limit of about
    // 0.524.
    if (kPi - std::fabs(turn) < kFoldLimit) {
      push(points[i], -1.0f, incomingNormal, texture);
      push(points[i], 1.0f, incomingNormal, texture);
      push(points[i], -1.0f, incomingNormal + kPi, texture);
      push(points[i], 1.0f, incomingNormal + kPi, texture);
      continue;
    }
    const float in = angleOf(points[i - 1], points[i]);
    const float outAngle = angleOf(points[i], points[i + 1]);
    // Sums the unit vectors of both directions to get their mean direction, then subtracts a
    // quarter turn for its normal.
    const float bisector =
        std::atan2(std::sin(in) + std::sin(outAngle), std::cos(in) + std::cos(outAngle)) - kHalfPi;
    // Stretches the side offset so both edges meet at the mitre, e.g. a 90 degree turn gives
    // 1/cos(45 deg), about 1.414; the fold check caps this near 3.86.
    const float factor = 1.0f / std::cos(turn / 2.0f);
    push(points[i], -factor, bisector, texture);
    push(points[i], factor, bisector, texture);
  }
  texture += textureAdvance * lengthOf(points[n - 2], points[n - 1]);
  const float lastNormal = angleOf(points[n - 2], points[n - 1]) - kHalfPi;
  push(points[n - 1], -1.0f, lastNormal, texture);
  push(points[n - 1], 1.0f, lastNormal, texture);
  // Repeating the +1 end vertex closes the strip with a triangle of no area.
  push(points[n - 1], 1.0f, lastNormal, texture);
}

void appendCaps(std::vector<float>& out, const std::vector<LinePoint>& points) {
  const std::size_t n = points.size();
  if (n < 2) {
    return;
  }
  // Both cap angles point outward, past the first and past the last point.
  const float startAngle = angleOf(points[1], points[0]);
  for (float code : {-2.0f, 2.0f, 4.0f, -2.0f, -4.0f, 4.0f}) {
    pushVertex(out, points[0], {code, startAngle});
  }
  const float endAngle = angleOf(points[n - 2], points[n - 1]);
  for (float code : {-1.0f, 1.0f, 3.0f, -1.0f, -3.0f, 3.0f}) {
    pushVertex(out, points[n - 1], {code, endAngle});
  }
}

void appendSegments(std::vector<float>& out, std::vector<float>* distances,
                    const std::vector<LinePoint>& input, SegmentEnds ends) {
  // Works on a copy so the midpoint insertion leaves the caller's points unchanged.
  std::vector<LinePoint> points = input;
  // A two-point line gains its midpoint and so draws as two segments, e.g. (24,128) to (232,128)
  // gets (128,128).
  if (points.size() == 2) {
    points.insert(points.begin() + 1, LinePoint{(points[0].x + points[1].x) / 2.0f,
                                                (points[0].y + points[1].y) / 2.0f});
  }
  const std::size_t segments = points.size() < 2 ? 0 : points.size() - 1;
  float distance = 0.0f;
  for (std::size_t i = 0; i < segments; ++i) {
    const LinePoint& start = points[i];
    const LinePoint& end = points[i + 1];
    const float own = angleOf(start, end);
    // At the line's ends the missing neighbour direction falls back to the segment's own, and the
    // turns below fall back to 0.
    const float previous = i == 0 ? own : angleOf(points[i - 1], start);
    const float next = i + 1 == segments ? own : angleOf(end, points[i + 2]);
    const float startTurn = i == 0 ? 0.0f : turnBetween(points[i - 1], start, end);
    const float endTurn = i + 1 == segments ? 0.0f : turnBetween(start, end, points[i + 2]);
    const float length = lengthOf(start, end);
    float startMark = -1.0f;
    float endMark = 1.0f;
    // FirstMarked and BothMarked mark the first segment -9 / 3; JoinsOnly keeps -1 / 1 everywhere.
    if (i == 0 && ends != SegmentEnds::JoinsOnly) {
      startMark = -9.0f;
      endMark = 3.0f;
    }
    // With BothMarked the last segment ends with 4, and its start becomes -2 unless it is also the
    // first segment.
    if (i + 1 == segments && ends == SegmentEnds::BothMarked) {
      startMark = i == 0 ? startMark : -2.0f;
      endMark = 4.0f;
    }
    auto atStart = [&](float side) {
      pushVertex(out, start, {startMark, side * length, previous, own, startTurn, endTurn});
    };
    auto atEnd = [&](float side) {
      pushVertex(out, end, {endMark, side * length, own, next, startTurn, endTurn});
    };
    // Triangles (start-, start+, end+) and (start-, end-, end+); the second float is the side sign
    // times the segment length.
    atStart(-1.0f);
    atStart(1.0f);
    atEnd(1.0f);
    atStart(-1.0f);
    atEnd(-1.0f);
    atEnd(1.0f);
    // Six copies of the distance at the segment start, one per vertex written above, so the two
    // lists stay aligned.
    if (distances != nullptr) {
      distances->insert(distances->end(), 6, distance);
    }
    distance += length;
  }
}
