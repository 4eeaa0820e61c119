#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

class RenderQueue;
class TileRenderBuilder;
struct VXViewState;

// The attribute style code reachable areas are drawn with.
inline constexpr uint16_t kDriveHullStyleCode = 20;

// Fills `queue` with the shading of a reachable area and its outline, relative to the
// origin. Ring 0 is a four-point frame around the area; the other rings are the area's
// outline, so the shading covers the frame outside the area. The queue is left untouched
// without a style for the view's zoom, or for fewer than five points or ring sizes that do
// not add up to the points.
void buildDriveHullGeometry(TileRenderBuilder& builder, RenderQueue& queue,
                            const std::vector<vec2<int32_t>>& points,
                            const std::vector<uint16_t>& ringSizes, const VXViewState& view,
                            int32_t originX, int32_t originY);
