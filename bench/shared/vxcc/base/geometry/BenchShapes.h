#pragma once

#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

// Inputs shared by the geometry benchmarks, built once.

// Monaco areas, each relative to its own minimum corner as tile geometry is.
const std::vector<MonacoArea>& monacoAreas();
const std::vector<MonacoRoad>& monacoRoads();

// The area with the most points.
const MonacoArea& largestMonacoArea();

// A star of `vertices` points with `holes` square holes inside it.
MonacoArea syntheticStar(int vertices, int holes);

// A comb of `teeth` teeth of distinct heights: about teeth² trapezoids.
std::vector<vec2<int>> comb(int teeth);

// A staircase of `steps` steps: its crack-free strip has one T-junction per step.
std::vector<vec2<int>> staircase(int steps);
