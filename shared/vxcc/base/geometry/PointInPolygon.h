#pragma once

#include "shared/vxcc/base/projection/Vec2.h"

// Even-odd hit test of one float ring by the scanline sweep: 1 inside, 0 outside. A
// crossing exactly at the query x counts, so the left and upper edges are inside and
// the right and lower edges outside. Points, coordinates or crossings that are not
// finite answer 0.
int pointInPolygonScan(float queryX, float queryY, const vec2<float>* points, int count);
