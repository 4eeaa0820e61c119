#pragma once

#include <vector>

#include "shared/vxcc/base/geometry/PartRange.h"
#include "shared/vxcc/base/projection/Vec2.h"

// A wide polyline as one GL triangle strip: square caps extended by the half width,
// mitred joins, and a new piece (end cap, start cap) where the line turns back too
// sharply to join. Texture coordinates: v runs 0..h across the line; u runs 0 at a
// cap's outer end to h / 2 at the line's end point and stays h / 2 along the body.
// Passing the same vector twice interleaves x, y, u, v.
// Turn mode 1 splits where the turn exceeds 3π/4; any other mode beyond a right angle.
template <typename T>
void appendThickPolyline(const vec2<T>* points, int count, std::vector<float>& positions,
                         std::vector<float>& texture, float halfWidth, float textureHeight,
                         int turnMode, PartRange* range);

extern template void appendThickPolyline<int>(const vec2<int>*, int, std::vector<float>&,
                                              std::vector<float>&, float, float, int, PartRange*);
extern template void appendThickPolyline<float>(const vec2<float>*, int, std::vector<float>&,
                                                std::vector<float>&, float, float, int, PartRange*);
