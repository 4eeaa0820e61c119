#pragma once

#include "shared/vxcc/base/projection/Vec2.h"

// Single-precision plane geometry of the drawing code: feet of perpendiculars,
// vertex angles, a fast arctangent and segment crossings. Pure functions.

// The point of segment A-B nearest to P, with the lengths from A to it and
// from it to B. A = B gives A and two zero lengths.
void projectPointOnSegment(vec2<float> p, vec2<float> a, vec2<float> b, vec2<float>& foot,
                           float& lengthFromA, float& lengthToB);

// The angle at P1 between P1-P0 and P1-P2 in radians: pi for three collinear
// points in order, 0 when either side has zero length.
float angleBetweenSegments(vec2<float> p0, vec2<float> p1, vec2<float> p2);

// atan2(y, x) to within about 0.005 radians, without the library call.
float FastAtan2(float y, float x);

// True when segments A-B and C-D cross, with the crossing point. Both segments
// are closed when the cross product of their directions is positive and open
// when it is negative, so two segments that share only an end point cross in
// one orientation and not in the other.
bool segmentIntersection(vec2<float> a, vec2<float> b, vec2<float> c, vec2<float> d,
                         vec2<float>& intersection);
