#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/projection/Vec2.h"

// Builders of GL line lists (every segment as its own vertex pair) from point runs.
// All append to caller-owned float vectors; the PartRange may be null. A non-zero z
// flag writes every vertex as (x, y, 0).

// Open polyline P0..Pn-1 as P0, P1, P1, ..., Pn-1. One point gives two vertices.
template <typename T>
void appendLineListVertices(std::vector<float>& positions, const vec2<T>* points, int count,
                            int zFlag, PartRange* range);

// Parallel line at signed distance `distance` (left of the direction for positive
// values); corners lie on the bisector at that distance. Integer points get integer
// offsets truncated toward zero.
template <typename T>
void offsetPolyline(const vec2<T>* points, int count, float distance, std::vector<vec2<T>>& out);

// offsetPolyline, then appendLineListVertices. With distance 0 it is the line list with
// repeated points and exact turn-backs dropped.
template <typename T>
void appendOffsetLineListVertices(std::vector<float>& positions, const vec2<T>* points, int count,
                                  float distance, int zFlag, PartRange* range);

// Line list with u = distance along the line / pattern length and v = 0. Passing the
// same vector twice interleaves x, y, [0], u, 0. A pattern length <= 0 writes u = 0.
template <typename T>
void appendTexturedLineVertices(std::vector<float>& positions, std::vector<float>& texture,
                                const vec2<T>* points, int count, int patternLength, int zFlag,
                                PartRange* range);

// Closed ring outline: P0, P1, P1, ..., Pn-1, Pn-1, P0.
template <typename T>
void appendOutlineLineVertices(std::vector<float>& positions, const vec2<T>* points, int count,
                               PartRange* range);

// Outlines of rings stored one after another, under one range.
template <typename T>
void appendMultiRingOutlineVertices(std::vector<float>& positions, const vec2<T>* points,
                                    int ringCount, const std::uint16_t* ringSizes,
                                    PartRange* range);

#define VX_DECLARE_LINE_LIST_BUILDERS(T)                                                           \
  extern template void appendLineListVertices<T>(std::vector<float>&, const vec2<T>*, int, int,    \
                                                 PartRange*);                                      \
  extern template void offsetPolyline<T>(const vec2<T>*, int, float, std::vector<vec2<T>>&);       \
  extern template void appendOffsetLineListVertices<T>(std::vector<float>&, const vec2<T>*, int,   \
                                                       float, int, PartRange*);                    \
  extern template void appendTexturedLineVertices<T>(std::vector<float>&, std::vector<float>&,     \
                                                     const vec2<T>*, int, int, int, PartRange*);   \
  extern template void appendOutlineLineVertices<T>(std::vector<float>&, const vec2<T>*, int,      \
                                                    PartRange*);                                   \
  extern template void appendMultiRingOutlineVertices<T>(std::vector<float>&, const vec2<T>*, int, \
                                                         const std::uint16_t*, PartRange*);

VX_DECLARE_LINE_LIST_BUILDERS(int)
VX_DECLARE_LINE_LIST_BUILDERS(float)
#undef VX_DECLARE_LINE_LIST_BUILDERS
