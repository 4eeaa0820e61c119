#pragma once

#include "shared/vxcc/base/projection/Vec2.h"

// Cuts segment a-b to a convex quadrilateral (corners in order around it): an end inside
// stays, an end outside moves to the first edge the segment crosses; a segment with both
// ends outside keeps the stretch between its first two edge crossings. False, with a and b
// untouched, when nothing of it lies inside.
bool clipSegmentToQuad(const vec2<float> quad[4], vec2<float>& a, vec2<float>& b);
