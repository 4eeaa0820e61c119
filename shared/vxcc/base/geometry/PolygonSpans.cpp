/*
 * Builds polygon fills from the scanline sweep. A StripEmitter receives each band's upper and
 * lower crossing lists and appends one strip trapezoid per crossing pair into the caller's vector,
 * bracketed by openPartRange and closePartRange. The fill variants always request the 4-float
 * layout, then overwrite u and v over the vertices appended by this call. Integer rings, and every
 * multi-ring fill, get pattern coordinates through 64-bit world positions; float single rings use
 * float positions.
 */
#include "shared/vxcc/base/geometry/PolygonSpans.h"

#include <climits>
#include <cstdint>
#include <type_traits>

#include "shared/vxcc/base/geometry/ScanlineSweep.h"
#include "shared/vxcc/base/geometry/TrapezoidStrip.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

// The sweep's band visitor: it turns two consecutive levels and their sorted crossings into
// trapezoids in the strip.
struct StripEmitter {
  std::vector<float>& out;
  int floatsPerVertex;

  template <typename T>
  void band(T yp, T yc, const std::vector<float>& upper, const std::vector<float>& lower) {
    const float upperY = static_cast<float>(yp);
    const float lowerY = static_cast<float>(yc);
    forEachCrossingPair(upper, lower, [&](float a0, float a1, float b0, float b1) {
      appendTrapezoidToStrip(out, floatsPerVertex, upperY, lowerY, a0, a1, b0, b1);
    });
  }
};

template <typename T>
int sweepToStrip(std::vector<float>& positions, const vec2<T>* points, const RingLayout& rings,
                 int textureFlag, PartRange* range) {
  const int stride = textureFlag != 0 ? 4 : 2;
  // Remembered so that a failed sweep can drop its partial output and so that the return value
  // counts only this call's vertices.
  const std::size_t before = positions.size();
  openPartRange(range, positions, static_cast<std::uint32_t>(stride));
  StripEmitter emitter{positions, stride};
  if (!runScanlineSweep(points, rings, emitter)) {
    // Discarding the partial strip means closePartRange then sees no new vertices from this call.
    positions.resize(before);
  }
  closePartRange(range, positions);
  // Example: 24 new floats at stride 4 give 6 vertices.
  return static_cast<int>((positions.size() - before) / static_cast<std::size_t>(stride));
}

// World coordinates are 64-bit so that a vertex plus an origin never overflows.
struct WorldPoint {
  std::int64_t x;
  std::int64_t y;
};

// C++ % keeps the dividend's sign, so this snaps toward zero. With size 16, 37 gives 32 and −37
// gives −32.
std::int64_t snapTowardZero(std::int64_t minimum, int patternSize) {
  return minimum - minimum % patternSize;
}

// Integer points, and every multi-ring fill: the vertex is truncated to whole units and
// the origin added in integer arithmetic.
void applyIntegerPatternCoordinates(std::vector<float>& positions, std::size_t first,
                                    int patternSize, int originX, int originY) {
  // Each vertex is truncated before the origin is added, so u and v step only by whole units of
  // the vertex.
  const auto world = [&](std::size_t i) {
    return WorldPoint{static_cast<std::int64_t>(saturatingTruncate(positions[i])) + originX,
                      static_cast<std::int64_t>(saturatingTruncate(positions[i + 1])) + originY};
  };
  // Starting at INT_MAX means any world coordinate at or below the int range lowers the minimum.
  WorldPoint minimum{INT_MAX, INT_MAX};
  // The step of 4 assumes the (x, y, u, v) layout the fills request with texture flag 1.
  for (std::size_t i = first; i + 3 < positions.size(); i += 4) {
    const WorldPoint p = world(i);
    minimum.x = std::min(minimum.x, p.x);
    minimum.y = std::min(minimum.y, p.y);
  }
  const WorldPoint base{snapTowardZero(minimum.x, patternSize),
                        snapTowardZero(minimum.y, patternSize)};
  const float size = static_cast<float>(patternSize);
  for (std::size_t i = first; i + 3 < positions.size(); i += 4) {
    const WorldPoint p = world(i);
    // Example: x 5 plus origin 100 is 105; with size 16 the base is 96, so u = 9 / 16 = 0.5625.
    positions[i + 2] = static_cast<float>(p.x - base.x) / size;
    positions[i + 3] = static_cast<float>(p.y - base.y) / size;
  }
}

// Float single-ring fills: the world position is formed in float.
void applyFloatPatternCoordinates(std::vector<float>& positions, std::size_t first, int patternSize,
                                  int originX, int originY) {
  const float ox = static_cast<float>(originX);
  const float oy = static_cast<float>(originY);
  int minimumX = INT_MAX;
  int minimumY = INT_MAX;
  for (std::size_t i = first; i + 3 < positions.size(); i += 4) {
    const float x = positions[i] + ox;
    const float y = positions[i + 1] + oy;
    // The minimum is kept as a truncated int so that snapTowardZero can work on whole units, while
    // the u and v division below uses the untruncated float position.
    if (x < static_cast<float>(minimumX))
      minimumX = saturatingTruncate(x);
    if (y < static_cast<float>(minimumY))
      minimumY = saturatingTruncate(y);
  }
  const float baseX = static_cast<float>(snapTowardZero(minimumX, patternSize));
  const float baseY = static_cast<float>(snapTowardZero(minimumY, patternSize));
  const float size = static_cast<float>(patternSize);
  for (std::size_t i = first; i + 3 < positions.size(); i += 4) {
    positions[i + 2] = (positions[i] + ox - baseX) / size;
    positions[i + 3] = (positions[i + 1] + oy - baseY) / size;
  }
}

}  // namespace

template <typename T>
int polygonToSpans(std::vector<float>& positions, const vec2<T>* points, int count, int textureFlag,
                   PartRange* range) {
  return sweepToStrip(positions, points, RingLayout::singleRing(count), textureFlag, range);
}

template <typename T>
int maskPolygonToSpans(std::vector<float>& positions, const vec2<T>* points, int ringCount,
                       const std::uint16_t* ringSizes, int textureFlag, PartRange* range) {
  return sweepToStrip(positions, points, RingLayout::multiRing(ringCount, ringSizes), textureFlag,
                      range);
}

template <typename T>
int multiRingPolygonToSpans(std::vector<float>& positions, const vec2<T>* points, int ringCount,
                            const std::uint16_t* ringSizes, int textureFlag, PartRange* range) {
  return maskPolygonToSpans(positions, points, ringCount, ringSizes, textureFlag, range);
}

template <typename T>
int appendPolygonFill(std::vector<float>& positions, const vec2<T>* points, int count,
                      int patternSize, int originX, int originY, PartRange* range) {
  const std::size_t first = positions.size();
  // A texture flag of 1 makes room for u and v in each vertex; they stay as written when there is
  // no pattern.
  const int vertices = polygonToSpans(positions, points, count, 1, range);
  if (patternSize >= 1 && vertices > 0) {
    // Only this single-ring fill chooses by T. The multi-ring fill below always takes the integer
    // path.
    if constexpr (std::is_floating_point_v<T>) {
      applyFloatPatternCoordinates(positions, first, patternSize, originX, originY);
    } else {
      applyIntegerPatternCoordinates(positions, first, patternSize, originX, originY);
    }
  }
  return vertices;
}

template <typename T>
int appendMultiRingPolygonFill(std::vector<float>& positions, const vec2<T>* points, int ringCount,
                               const std::uint16_t* ringSizes, int patternSize, int originX,
                               int originY, PartRange* range) {
  const std::size_t first = positions.size();
  const int vertices = multiRingPolygonToSpans(positions, points, ringCount, ringSizes, 1, range);
  if (patternSize >= 1 && vertices > 0) {
    applyIntegerPatternCoordinates(positions, first, patternSize, originX, originY);
  }
  return vertices;
}

#define VX_INSTANTIATE_POLYGON_SPANS(T)                                                      \
  template int polygonToSpans<T>(std::vector<float>&, const vec2<T>*, int, int, PartRange*); \
  template int maskPolygonToSpans<T>(std::vector<float>&, const vec2<T>*, int,               \
                                     const std::uint16_t*, int, PartRange*);                 \
  template int multiRingPolygonToSpans<T>(std::vector<float>&, const vec2<T>*, int,          \
                                          const std::uint16_t*, int, PartRange*);            \
  template int appendPolygonFill<T>(std::vector<float>&, const vec2<T>*, int, int, int, int, \
                                    PartRange*);                                             \
  template int appendMultiRingPolygonFill<T>(std::vector<float>&, const vec2<T>*, int,       \
                                             const std::uint16_t*, int, int, int, PartRange*);

VX_INSTANTIATE_POLYGON_SPANS(int)
VX_INSTANTIATE_POLYGON_SPANS(float)
