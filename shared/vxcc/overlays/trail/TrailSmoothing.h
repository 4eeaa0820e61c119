#pragma once

#include <cstddef>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// The most points a smoothing keeps: further passes stop before the buffers would grow
// beyond it.
constexpr std::size_t kMaxSmoothedPoints = std::size_t{1} << 20;

// Rounds the corners of a polyline in up to `level` passes. A corner is cut into three
// points (the midpoint towards its predecessor, the average of both midpoints and the
// corner, the midpoint towards its successor) unless a leg of it is longer than
// `maxSegment` or its turn, folded into 0..90°, lies below `minAngle` or above `maxAngle`
// degrees (equal angles cut every corner). Duplicate points at either end are dropped
// first; passes end once one adds no point. `out` is replaced.
void smoothPolyline(int level, const vec2<float>* points, std::size_t count,
                    std::vector<vec2<float>>& out, float maxSegment, float minAngle,
                    float maxAngle);
