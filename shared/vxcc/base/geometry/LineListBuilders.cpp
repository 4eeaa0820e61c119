/*
 * Turns point runs into GL line-list vertex floats. Each float-writing builder opens its PartRange
 * with the stride it is about to write, then appends vertices with interior points repeated so
 * that every segment is its own vertex pair, then closes the range so the range can measure what
 * was appended. offsetPolyline emits points rather than floats, and appendOffsetLineListVertices
 * passes its output through appendLineListVertices. The anonymous helpers convert int or float
 * points to floats and move integer points by whole units. The templates are compiled here for int
 * and float only.
 */
#include "shared/vxcc/base/geometry/LineListBuilders.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "shared/vxcc/base/geometry/PointDifference.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

// Floats per vertex: 2 for (x, y), or 3 when the z flag adds a 0. Both this stride and writeVertex
// test the same flag, so the range and the data always agree.
std::uint32_t lineListStride(int zFlag) {
  return zFlag != 0 ? 3 : 2;
}

template <typename T>
void writeVertex(std::vector<float>& out, const vec2<T>& p, int zFlag) {
  out.push_back(static_cast<float>(p.x));
  out.push_back(static_cast<float>(p.y));
  if (zFlag != 0) {
    out.push_back(0.0f);
  }
}

// Unit normal (−dy, dx) / length; a zero vector has none and gives (0, 0).
vec2<float> unitNormal(const vec2<float>& d) {
  const float length = vectorLength(d);
  if (length == 0.0f) {
    return {0.0f, 0.0f};
  }
  return {-d.y / length, d.x / length};
}

// Integer points move by whole units: the offset truncates toward zero, and the sum
// saturates instead of wrapping at the int range.
int offsetCoordinate(int base, float offset) {
  // Example: base 10 with offset −2.7 truncates the offset to −2 and gives 8. The sum is formed in
  // 64 bits so it can be compared against the int limits before narrowing.
  const std::int64_t sum = static_cast<std::int64_t>(base) + saturatingTruncate(offset);
  if (sum > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min())
    return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

// Float points keep the fractional offset unchanged. Only the int overload truncates.
float offsetCoordinate(float base, float offset) {
  return base + offset;
}

// The coordinate type T picks which offsetCoordinate overload runs.
template <typename T>
vec2<T> offsetPoint(const vec2<T>& p, const vec2<float>& offset) {
  return {offsetCoordinate(p.x, offset.x), offsetCoordinate(p.y, offset.y)};
}

}  // namespace

// Opening comes before the empty-input check, so the record is reset even when nothing is written.
// With n points, n − 1 segments give 2(n − 1) vertices: 3 points give P0, P1, P1, P2.
template <typename T>
void appendLineListVertices(std::vector<float>& positions, const vec2<T>* points, int count,
                            int zFlag, PartRange* range) {
  openPartRange(range, positions, lineListStride(zFlag));
  if (points == nullptr || count <= 0) {
    return;
  }
  writeVertex(positions, points[0], zFlag);
  // Only interior points are doubled. Each one is the end of one segment and the start of the
  // next.
  for (int i = 1; i + 1 < count; ++i) {
    writeVertex(positions, points[i], zFlag);
    writeVertex(positions, points[i], zFlag);
  }
  writeVertex(positions, points[count - 1], zFlag);
  closePartRange(range, positions);
}

// Both ends are trimmed of coincident points first, so the start and end normals come from
// segments of non-zero length. Fewer than two distinct points leave out unchanged.
template <typename T>
void offsetPolyline(const vec2<T>* points, int count, float distance, std::vector<vec2<T>>& out) {
  if (points == nullptr || count <= 0) {
    return;
  }
  int first = 0;
  int last = count - 1;
  while (last - first >= 1 && pointsCoincide(points[first], points[first + 1])) {
    ++first;
  }
  while (last - first >= 1 && pointsCoincide(points[last - 1], points[last])) {
    --last;
  }
  if (last - first < 1) {
    return;
  }
  // Example of the normal: the direction (3, 4) gives (−0.8, 0.6).
  vec2<float> previousNormal = unitNormal(pointDifference(points[first], points[first + 1]));
  out.push_back(
      offsetPoint(points[first], {distance * previousNormal.x, distance * previousNormal.y}));
  int i = first + 1;
  while (i < last) {
    int next = i + 1;
    // Skips a run of coincident points so the outgoing direction is taken from a segment of
    // non-zero length. Because of the trimming above, a run that reaches last still ends at a
    // point different from points[i].
    while (next < last && pointsCoincide(points[next - 1], points[next])) {
      ++next;
    }
    const vec2<float> outgoingNormal = unitNormal(pointDifference(points[i], points[next]));
    // The sum of the two unit normals points along the corner's bisector. Example: a segment along
    // +x has normal (0, 1) and a following segment along +y has normal (−1, 0); the sum (−1, 1) is
    // scaled to length distance, so the corner moves by distance·(−0.707, 0.707).
    const vec2<float> bisector{previousNormal.x + outgoingNormal.x,
                               previousNormal.y + outgoingNormal.y};
    // A line that turns back exactly has no bisector; the corner is left out.
    if (bisector.x != 0.0f || bisector.y != 0.0f) {
      const float length = vectorLength(bisector);
      out.push_back(
          offsetPoint(points[i], {distance * bisector.x / length, distance * bisector.y / length}));
    }
    previousNormal = outgoingNormal;
    i = next;
  }
  // The last point is offset along the final segment's normal only, just as the first point uses
  // the first segment's.
  const vec2<float> endNormal = unitNormal(pointDifference(points[last - 1], points[last]));
  out.push_back(offsetPoint(points[last], {distance * endNormal.x, distance * endNormal.y}));
}

template <typename T>
void appendOffsetLineListVertices(std::vector<float>& positions, const vec2<T>* points, int count,
                                  float distance, int zFlag, PartRange* range) {
  // offsetPolyline appends at most count points, so this reserve covers its whole output.
  std::vector<vec2<T>> offsetPoints;
  offsetPoints.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  offsetPolyline(points, count, distance, offsetPoints);
  appendLineListVertices(positions, offsetPoints.data(), static_cast<int>(offsetPoints.size()),
                         zFlag, range);
}

template <typename T>
void appendTexturedLineVertices(std::vector<float>& positions, std::vector<float>& texture,
                                const vec2<T>* points, int count, int patternLength, int zFlag,
                                PartRange* range) {
  // Passing the same vector for both outputs is detected by address. The u, v pair then follows x,
  // y and the optional z in each vertex.
  const bool interleaved = &positions == &texture;
  // When the vectors are separate, the range describes only positions (2 or 3 floats), and the
  // texture vector receives its own 2 floats per vertex.
  openPartRange(range, positions, (interleaved ? 4 : 2) + (zFlag != 0 ? 1 : 0));
  if (points == nullptr || count <= 0) {
    return;
  }
  const auto writeTextured = [&](float x, float y, float distanceAlong) {
    positions.push_back(x);
    positions.push_back(y);
    if (zFlag != 0) {
      positions.push_back(0.0f);
    }
    // Example: 30 units along a line with a pattern length of 20 gives u = 1.5.
    texture.push_back(patternLength > 0 ? distanceAlong / static_cast<float>(patternLength) : 0.0f);
    texture.push_back(0.0f);
  };
  const auto x = [&](int i) { return static_cast<float>(points[i].x); };
  const auto y = [&](int i) { return static_cast<float>(points[i].y); };
  // along is advanced by the exact float segment length before an interior vertex is written, so
  // both copies of that vertex share one u.
  float along = 0.0f;
  writeTextured(x(0), y(0), 0.0f);
  for (int i = 1; i + 1 < count; ++i) {
    along += vectorLength(pointDifference(points[i - 1], points[i]));
    float px = x(i);
    float py = y(i);
    if constexpr (std::is_floating_point_v<T>) {
      px = std::trunc(px);
      py = std::trunc(py);
    }
    writeTextured(px, py, along);
    writeTextured(px, py, along);
  }
  // With a single point there is no segment to add, so both vertices are at u = 0.
  if (count > 1) {
    along += vectorLength(pointDifference(points[count - 2], points[count - 1]));
  }
  writeTextured(x(count - 1), y(count - 1), along);
  closePartRange(range, positions);
}

// Needs at least two points. n points give 2n vertices and n segments, the last one closing back
// to P0. For 3 points that is P0, P1, P1, P2, P2, P0.
template <typename T>
void appendOutlineLineVertices(std::vector<float>& positions, const vec2<T>* points, int count,
                               PartRange* range) {
  openPartRange(range, positions, 2);
  if (points == nullptr || count < 2) {
    return;
  }
  writeVertex(positions, points[0], 0);
  for (int i = 1; i < count; ++i) {
    writeVertex(positions, points[i], 0);
    writeVertex(positions, points[i], 0);
  }
  writeVertex(positions, points[0], 0);
  closePartRange(range, positions);
}

template <typename T>
void appendMultiRingOutlineVertices(std::vector<float>& positions, const vec2<T>* points,
                                    int ringCount, const std::uint16_t* ringSizes,
                                    PartRange* range) {
  // One range covers every ring, with a box grown over all of them.
  openPartRange(range, positions, 2);
  if (points == nullptr || ringSizes == nullptr || ringCount <= 0) {
    return;
  }
  const vec2<T>* ring = points;
  for (int r = 0; r < ringCount; ++r) {
    // A null range keeps the inner calls from reopening the outer record.
    appendOutlineLineVertices(positions, ring, ringSizes[r], nullptr);
    // The pointer moves past every ring, including one too short to draw, so later rings stay
    // aligned with their sizes.
    ring += ringSizes[r];
  }
  closePartRange(range, positions);
}

// Explicit instantiations matching the extern template declarations in the header. Only int and
// float are compiled.
#define VX_INSTANTIATE_LINE_LIST_BUILDERS(T)                                                     \
  template void appendLineListVertices<T>(std::vector<float>&, const vec2<T>*, int, int,         \
                                          PartRange*);                                           \
  template void offsetPolyline<T>(const vec2<T>*, int, float, std::vector<vec2<T>>&);            \
  template void appendOffsetLineListVertices<T>(std::vector<float>&, const vec2<T>*, int, float, \
                                                int, PartRange*);                                \
  template void appendTexturedLineVertices<T>(std::vector<float>&, std::vector<float>&,          \
                                              const vec2<T>*, int, int, int, PartRange*);        \
  template void appendOutlineLineVertices<T>(std::vector<float>&, const vec2<T>*, int,           \
                                             PartRange*);                                        \
  template void appendMultiRingOutlineVertices<T>(std::vector<float>&, const vec2<T>*, int,      \
                                                  const std::uint16_t*, PartRange*);

VX_INSTANTIATE_LINE_LIST_BUILDERS(int)
VX_INSTANTIATE_LINE_LIST_BUILDERS(float)
