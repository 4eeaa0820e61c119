#pragma once

#include <cstdint>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Vec2.h"

// Scan conversion of integer polygons into a row-major grid of 32-bit cells covering
// a world box: the cell of column c in row r is grid[r × columns + c], row 0 at the
// box's minimum y. Cells are (box width / columns) × (box height / rows) world units,
// by integer division. A null grid, a size of 0, an invalid box, or a box smaller than
// the grid in cells leaves the grid untouched.

// A band piece of the sweep: upper pair at upper y, lower pair at lower y.
struct Trapezoid {
  vec2<float> upperLeft;
  vec2<float> upperRight;
  vec2<float> lowerLeft;
  vec2<float> lowerRight;
};

// Sets the cells covered by the polygon (one ring) to `value`.
void rasterizePolygonToGrid(std::uint32_t* grid, int columns, int rows, const IntBox& box,
                            const vec2<int>* points, int count, std::uint32_t value);

// Sets the cells whose rows lie within the trapezoid's heights (first row rounded up,
// last truncated) from the left edge to the right edge, both rounded up to a column.
void fillTrapezoidCells(std::uint32_t* grid, int columns, int rows, const IntBox& box,
                        const Trapezoid& trapezoid, std::uint32_t value);
