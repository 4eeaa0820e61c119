/*
 * Turns a run of 2D points into vertex streams for the wide-line programs: a triangle strip with
 * mitred or folded joins, end-cap vertices, or six-vertex quads per segment carrying neighbouring
 * directions and turns. Each generator first drops repeated points at the run's ends with trimEnds
 * and writes through pushVertex, which lays out x, y, an optional z and the per-vertex values in
 * order. Points inside a run take the larger of the two end heights. Each returns the number of
 * vertices appended.
 */
#include "shared/vxcc/items/lines/PolylineGeometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "shared/vxcc/base/projection/Planar.h"
#include "shared/vxcc/style/gl/LineShaderCodes.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707963f;
// Turns sharper than 150 degrees fold back instead of mitring.
constexpr float kFoldLimit = 0.5235988f;
// A tolerance per axis, not a distance: points closer than this on both x and y count as one.
constexpr float kSamePoint = 1e-6f;

bool samePoint(const vec2<float>& a, const vec2<float>& b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

// Approximates 1/sqrt(value) by the well-known bit-level estimate followed by one Newton–Raphson
// step.
float fastInverseSqrt(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  bits = 0x5F375A86u - (bits >> 1);
  float estimate = 0.0f;
  std::memcpy(&estimate, &bits, sizeof estimate);
  return estimate * (1.5f - 0.5f * value * estimate * estimate);
}

float angleOf(const vec2<float>& from, const vec2<float>& to) {
  return FastAtan2(to.y - from.y, to.x - from.x);
}

float lengthOf(const vec2<float>& from, const vec2<float>& to) {
  return std::hypot(to.x - from.x, to.y - from.y);
}

// Signed angle from the incoming to the outgoing direction via atan2(cross, dot): 0 going
// straight, ±π/2 at a right angle, near ±π at a reversal, positive for a left turn with y up.
float turnAt(const vec2<float>& a, const vec2<float>& b, const vec2<float>& c) {
  const float ux = b.x - a.x;
  const float uy = b.y - a.y;
  const float vx = c.x - b.x;
  const float vy = c.y - b.y;
  return FastAtan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// The run without repeated points at its ends; empty when fewer than two distinct points.
struct TrimmedRun {
  const vec2<float>* points = nullptr;
  int count = 0;
};

// Example: A, A, B, C, C gives a view of A, B, C starting one point in; a run of equal points
// gives an empty run.
TrimmedRun trimEnds(const vec2<float>* points, int count) {
  if (points == nullptr || count < 2) {
    return {};
  }
  int first = 0;
  int last = count - 1;
  while (first < last && samePoint(points[first], points[first + 1])) {
    ++first;
  }
  while (last > first && samePoint(points[last], points[last - 1])) {
    --last;
  }
  if (last - first < 1) {
    return {};
  }
  return {points + first, last - first + 1};
}

void pushVertex(std::vector<float>& out, const vec2<float>& point, int dimension, float z,
                std::initializer_list<float> values) {
  out.push_back(point.x);
  out.push_back(point.y);
  if (dimension == 3) {
    out.push_back(z);
  }
  out.insert(out.end(), values);
}

}  // namespace

int appendStripVertices(std::vector<float>& out, const vec2<float>* input, int inputCount,
                        int dimension, float textureAdvance, float startZ, float endZ) {
  const TrimmedRun run = trimEnds(input, inputCount);
  if (run.count < 2) {
    return 0;
  }
  const vec2<float>* points = run.points;
  const int n = run.count;
  const bool textured = textureAdvance > 0.0f;
  int appended = 0;
  const auto push = [&](const vec2<float>& point, float z, float side, float normal,
                        float texture) {
    pushVertex(out, point, dimension, z, {side, normal});
    if (textured) {
      out.push_back(texture);
    }
    ++appended;
  };
  float texture = 0.0f;
  // The first vertex goes out twice so the strip can join one already in the buffer through
  // zero-area triangles, and the last vertex is repeated at the end for the next one. Normals are
  // the direction angle minus π/2; side −1 and +1 choose the two edges.
  const float firstNormal = angleOf(points[0], points[1]) - kHalfPi;
  push(points[0], startZ, -1.0f, firstNormal, texture);
  push(points[0], startZ, -1.0f, firstNormal, texture);
  push(points[0], startZ, 1.0f, firstNormal, texture);
  const float innerZ = std::fmax(startZ, endZ);
  int previous = 0;
  for (int i = 1; i + 1 < n; ++i) {
    // Points equal to the last kept point or to the next one are skipped; previous tracks the last
    // kept point, so lengths and normals are measured from it.
    if (samePoint(points[i], points[previous]) || samePoint(points[i], points[i + 1])) {
      continue;
    }
    const vec2<float>& from = points[previous];
    const vec2<float>& at = points[i];
    const vec2<float>& to = points[i + 1];
    // The texture coordinate is the running length times textureAdvance: with advance 0.1 and
    // segments of 20 and 30, the coordinates are 0, 2 and 5.
    texture += textureAdvance * lengthOf(from, at);
    const float turn = turnAt(from, at, to);
    const float incomingNormal = angleOf(from, at) - kHalfPi;
    // Within kFoldLimit of a full reversal the strip folds back instead: two vertices on the
    // incoming normal, then two on its opposite.
    if (kPi - std::fabs(turn) < kFoldLimit) {
      push(at, innerZ, -1.0f, incomingNormal, texture);
      push(at, innerZ, 1.0f, incomingNormal, texture);
      push(at, innerZ, -1.0f, incomingNormal + kPi, texture);
      push(at, innerZ, 1.0f, incomingNormal + kPi, texture);
    } else {
      const float inX = at.x - from.x;
      const float inY = at.y - from.y;
      const float outX = to.x - at.x;
      const float outY = to.y - at.y;
      const float inScale = fastInverseSqrt(inX * inX + inY * inY);
      const float outScale = fastInverseSqrt(outX * outX + outY * outY);
      const float bisector =
          FastAtan2(inY * inScale + outY * outScale, inX * inScale + outX * outScale) - kHalfPi;
      // The bisector of the two unit directions, minus π/2, gives the mitre direction; 1 /
      // cos(turn / 2) stretches the sides so the offset edges meet: about 1.414 at a right angle,
      // 2 at 120°, about 3.86 at the 150° limit.
      const float factor = 1.0f / std::cos(turn / 2.0f);
      push(at, innerZ, -factor, bisector, texture);
      push(at, innerZ, factor, bisector, texture);
    }
    previous = i;
  }
  texture += textureAdvance * lengthOf(points[previous], points[n - 1]);
  const float lastNormal = angleOf(points[previous], points[n - 1]) - kHalfPi;
  push(points[n - 1], endZ, -1.0f, lastNormal, texture);
  push(points[n - 1], endZ, 1.0f, lastNormal, texture);
  push(points[n - 1], endZ, 1.0f, lastNormal, texture);
  return appended;
}

int appendCapVertices(std::vector<float>& out, const vec2<float>* input, int inputCount,
                      int dimension, float startZ, float endZ) {
  const TrimmedRun run = trimEnds(input, inputCount);
  // A run whose ends coincide is closed and gets no caps.
  if (run.count < 2 || samePoint(run.points[0], run.points[run.count - 1])) {
    return 0;
  }
  const vec2<float>* points = run.points;
  const int n = run.count;
  // Both angles point outward: the start one from the second point back to the first, the end one
  // on past the last point.
  const float startAngle = angleOf(points[1], points[0]);
  for (float code : {-kCapStartAtAnchor, kCapStartAtAnchor, kCapStartOutside, -kCapStartAtAnchor,
                     -kCapStartOutside, kCapStartOutside}) {
    pushVertex(out, points[0], dimension, startZ, {code, startAngle});
  }
  const float endAngle = angleOf(points[n - 2], points[n - 1]);
  for (float code : {-kCapEndAtAnchor, kCapEndAtAnchor, kCapEndOutside, -kCapEndAtAnchor,
                     -kCapEndOutside, kCapEndOutside}) {
    pushVertex(out, points[n - 1], dimension, endZ, {code, endAngle});
  }
  // Six vertices, two triangles, at each end.
  return 12;
}

int appendSegmentQuads(std::vector<float>& out, std::vector<float>* distances,
                       const vec2<float>* input, int inputCount, int dimension, float startZ,
                       float endZ) {
  const TrimmedRun run = trimEnds(input, inputCount);
  if (run.count < 2) {
    return 0;
  }
  // Distinct points only; a two-point run gets its midpoint, so that its start and its end
  // lie on separate segments.
  std::vector<vec2<float>> points;
  points.reserve(static_cast<std::size_t>(run.count) + 1);
  for (int i = 0; i < run.count; ++i) {
    // Every consecutive repeat is removed here, not only those at the ends.
    if (points.empty() || !samePoint(points.back(), run.points[i])) {
      points.push_back(run.points[i]);
    }
  }
  // Example: a run A, B becomes A, M, B with M the midpoint, giving two segments.
  if (points.size() == 2) {
    points.insert(points.begin() + 1, vec2<float>((points[0].x + points[1].x) / 2.0f,
                                                  (points[0].y + points[1].y) / 2.0f));
  }
  const std::size_t segments = points.size() - 1;
  // A closed run wraps its neighbour directions and turns round to the other end instead of
  // reusing its own direction.
  const bool closed = samePoint(points.front(), points.back());
  const auto angleAt = [&points](std::size_t segment) {
    return angleOf(points[segment], points[segment + 1]);
  };
  int appended = 0;
  float distance = 0.0f;
  for (std::size_t i = 0; i < segments; ++i) {
    const vec2<float>& start = points[i];
    const vec2<float>& end = points[i + 1];
    const float own = angleAt(i);
    const bool first = i == 0;
    const bool last = i + 1 == segments;
    // previous is the direction arriving at the segment's start and next the one leaving its end;
    // an open end uses the segment's own direction for both.
    float previous = first ? (closed ? angleAt(segments - 1) : own) : angleAt(i - 1);
    const float next = last ? (closed ? angleAt(0) : own) : angleAt(i + 1);
    float startTurn = 0.0f;
    if (!first) {
      startTurn = turnAt(points[i - 1], start, end);
    } else if (closed) {
      startTurn = turnAt(points[segments - 1], start, end);
    }
    float endTurn = 0.0f;
    if (!last) {
      endTurn = turnAt(start, end, points[i + 2]);
    } else if (closed) {
      endTurn = turnAt(start, end, points[1]);
    }
    float startMark = -kSegmentJoin;
    float endMark = kSegmentJoin;
    // Middle segments and every segment of a closed run carry the join marks; only an open run's
    // first and last segments get the line-start and line-end marks.
    if (!closed && first) {
      startMark = -kSegmentLineStart;
      endMark = 3.0f;
    }
    if (!closed && last) {
      // The line's end: the programs draw the end cap here, as they do the start cap.
      startMark = first ? startMark : -2.0f;
      endMark = kSegmentLineEnd;
    }
    float startOwn = own;
    // An end turn near reversal is passed on as no turn, and both start directions become the
    // previous direction turned by π.
    if (kPi - std::fabs(endTurn) < kFoldLimit) {
      endTurn = 0.0f;
      startOwn = previous;
      previous += kPi;
      startOwn += kPi;
    }
    const float length = lengthOf(start, end);
    // Only the run's own first and last points take startZ and endZ; every shared point takes the
    // larger of the two.
    const float z0 = first ? startZ : std::fmax(startZ, endZ);
    const float z1 = last ? endZ : std::fmax(startZ, endZ);
    const auto atStart = [&](float side) {
      pushVertex(out, start, dimension, z0,
                 {startMark, side * length, previous, startOwn, startTurn, endTurn});
    };
    const auto atEnd = [&](float side) {
      pushVertex(out, end, dimension, z1, {endMark, side * length, own, next, startTurn, endTurn});
    };
    // Order: start −1, start +1, end +1, then start −1, end −1, end +1, two triangles over the
    // quad; the signed length gives each vertex its side and the segment's length.
    atStart(-1.0f);
    atStart(1.0f);
    atEnd(1.0f);
    atStart(-1.0f);
    atEnd(-1.0f);
    atEnd(1.0f);
    if (distances != nullptr) {
      // Each of the six vertices gets the distance along the run at the segment's start.
      distances->insert(distances->end(), 6, distance);
    }
    distance += length;
    appended += 6;
  }
  return appended;
}
