#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/projection/Vec2.h"

// Polygon fills as one GL triangle strip: every trapezoid of the scanline sweep is
// emitted with doubled first and last vertices, so consecutive trapezoids are joined
// by degenerate triangles. Rings are combined by the even-odd rule. Vertices are
// (x, y), or (x, y, 0, 0) with a non-zero texture flag. Each returns the number of
// vertices appended; a float polygon with a coordinate or crossing that is not finite
// appends nothing.

template <typename T>
int polygonToSpans(std::vector<float>& positions, const vec2<T>* points, int count, int textureFlag,
                   PartRange* range);

// Several rings stored one after another, with their 16-bit sizes.
template <typename T>
int maskPolygonToSpans(std::vector<float>& positions, const vec2<T>* points, int ringCount,
                       const std::uint16_t* ringSizes, int textureFlag, PartRange* range);

// The same fill as maskPolygonToSpans; kept as the name the tile and route builders use.
template <typename T>
int multiRingPolygonToSpans(std::vector<float>& positions, const vec2<T>* points, int ringCount,
                            const std::uint16_t* ringSizes, int textureFlag, PartRange* range);

// Fills with pattern coordinates that continue across tiles: u and v count pattern
// sizes from a multiple of the pattern size near the polygon's world minimum (vertex
// plus origin). Below a pattern size of 1 there is no pattern and u, v stay 0.
template <typename T>
int appendPolygonFill(std::vector<float>& positions, const vec2<T>* points, int count,
                      int patternSize, int originX, int originY, PartRange* range);

template <typename T>
int appendMultiRingPolygonFill(std::vector<float>& positions, const vec2<T>* points, int ringCount,
                               const std::uint16_t* ringSizes, int patternSize, int originX,
                               int originY, PartRange* range);

#define VX_DECLARE_POLYGON_SPANS(T)                                                            \
  extern template int polygonToSpans<T>(std::vector<float>&, const vec2<T>*, int, int,         \
                                        PartRange*);                                           \
  extern template int maskPolygonToSpans<T>(std::vector<float>&, const vec2<T>*, int,          \
                                            const std::uint16_t*, int, PartRange*);            \
  extern template int multiRingPolygonToSpans<T>(std::vector<float>&, const vec2<T>*, int,     \
                                                 const std::uint16_t*, int, PartRange*);       \
  extern template int appendPolygonFill<T>(std::vector<float>&, const vec2<T>*, int, int, int, \
                                           int, PartRange*);                                   \
  extern template int appendMultiRingPolygonFill<T>(                                           \
      std::vector<float>&, const vec2<T>*, int, const std::uint16_t*, int, int, int, PartRange*);

VX_DECLARE_POLYGON_SPANS(int)
VX_DECLARE_POLYGON_SPANS(float)
#undef VX_DECLARE_POLYGON_SPANS
