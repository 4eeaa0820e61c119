#pragma once

#include <vector>

// Appends one trapezoid of a band to a triangle strip, its first and last vertex
// doubled: the upper pair (a0, a1) at yp and the lower pair (b0, b1) at yc. A pair
// of equal crossings makes it a triangle of five vertices. `floatsPerVertex` is 2
// (x, y) or 4 (x, y, 0, 0).
void appendTrapezoidToStrip(std::vector<float>& out, int floatsPerVertex, float yp, float yc,
                            float a0, float a1, float b0, float b1);
