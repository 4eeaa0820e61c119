#pragma once

#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// Thins a run to its first point, the points that enter another grid cell than their
// predecessor's and its last point. Cells are `cellSize` rounded up to a whole number, at
// least 1. Appends to `out`; answers 0 for an empty run and 1 otherwise.
template <typename T>
int decimatePointsByGrid(const vec2<T>* points, int count, float cellSize,
                         std::vector<vec2<T>>& out);

extern template int decimatePointsByGrid<int>(const vec2<int>*, int, float,
                                              std::vector<vec2<int>>&);
extern template int decimatePointsByGrid<float>(const vec2<float>*, int, float,
                                                std::vector<vec2<float>>&);
