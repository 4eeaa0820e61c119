#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// The scanline strip of a multi-ring integer polygon, re-emitted so that a trapezoid
// corner lying inside a neighbour's horizontal edge becomes a vertex of that edge's
// triangles too (no T-junctions, so no cracks between trapezoids). Appends 2 floats
// per vertex; draw them as one GL triangle strip.
void buildCrackFreePolygonStrip(std::vector<float>& out, const vec2<int>* points, int ringCount,
                                const std::uint16_t* ringSizes);
