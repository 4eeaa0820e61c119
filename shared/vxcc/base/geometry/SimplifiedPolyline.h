#pragma once

#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/projection/Vec2.h"

// Corner points of a polyline, drawn as GL points (2 floats each): both ends, and the
// inner points where the run switches between mostly horizontal and mostly vertical,
// at least `minimumSpacing` (Manhattan distance) from the last point kept. Runs of up
// to three points are written whole.
template <typename T>
void appendSimplifiedPolyline(std::vector<float>& positions, const vec2<T>* points, int count,
                              int minimumSpacing, PartRange* range);

extern template void appendSimplifiedPolyline<int>(std::vector<float>&, const vec2<int>*, int, int,
                                                   PartRange*);
extern template void appendSimplifiedPolyline<float>(std::vector<float>&, const vec2<float>*, int,
                                                     int, PartRange*);
