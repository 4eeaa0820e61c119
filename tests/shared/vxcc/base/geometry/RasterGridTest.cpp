/*
 * Tests rasterisation of polygons and trapezoids into a 4×4 grid of 32-bit cells over the box (0,
 * 0)–(3, 3). The helper draws into a zeroed grid and returns its rows as strings, so each
 * expectation reads as a picture. The cases cover full, inner and triangular fills and the
 * rounding of a fractional right edge. They also cover grid sizes and boxes that must leave memory
 * untouched, and coordinates at the ends of the int and float ranges.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "shared/vxcc/base/geometry/RasterGrid.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"

namespace {

// Any non-zero marker works: a cell shows as '#' only when it holds exactly this value.
constexpr std::uint32_t kInk = 0xFF00FF00u;

// Rows of a 4×4 grid as strings, row 0 first: '#' for set cells.
std::vector<std::string> rasterize(const std::vector<vec2<int>>& points) {
  std::vector<std::uint32_t> grid(16, 0);
  rasterizePolygonToGrid(grid.data(), 4, 4, IntBox(0, 0, 3, 3), points.data(),
                         static_cast<int>(points.size()), kInk);
  std::vector<std::string> rows;
  for (int r = 0; r < 4; ++r) {
    std::string row;
    for (int c = 0; c < 4; ++c) {
      // Cells are row-major, so cell (r, c) is at r * 4 + c and row 0 is the first string.
      row += grid[r * 4 + c] == kInk ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;

TEST(RasterGrid, FillsTheCellsOfPolygonsInOneUnitCells) {
  // Polygon corners are inclusive cell coordinates: corners 0..3 fill all 16 cells, and corners
  // 1..2 fill exactly cells 1 and 2 of rows 1 and 2.
  EXPECT_EQ(rasterize(pointsOf<int>({{0, 0}, {3, 0}, {3, 3}, {0, 3}})),
            (Rows{"####", "####", "####", "####"}));
  EXPECT_EQ(rasterize(pointsOf<int>({{1, 1}, {2, 1}, {2, 2}, {1, 2}})),
            (Rows{"....", ".##.", ".##.", "...."}));
  // The triangle fills columns 0..r in row r, so cells on the diagonal count as inside.
  EXPECT_EQ(rasterize(pointsOf<int>({{0, 0}, {3, 3}, {0, 3}})),
            (Rows{"#...", "##..", "###.", "####"}));
  EXPECT_EQ(rasterize({}), (Rows{"....", "....", "....", "...."}));
}

TEST(RasterGrid, RightCrossingRoundsUpToAColumn) {
  std::vector<std::uint32_t> grid(16, 0);
  // The edges lie at y 1 and 2 and the right edge at x 1.5, yet column 2 is set in both rows. A
  // crossing at 1.5 covers the column it falls in.
  fillTrapezoidCells(grid.data(), 4, 4, IntBox(0, 0, 3, 3),
                     Trapezoid{{0, 1}, {1.5f, 1}, {0, 2}, {1.5f, 2}}, kInk);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(grid[r * 4 + c], (r == 1 || r == 2) && c <= 2 ? kInk : 0u) << r << "," << c;
    }
  }
}

TEST(RasterGrid, UnaddressableGridsStayUntouched) {
  const auto square = pointsOf<int>({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
  struct Case {
    int columns, rows;
    IntBox box;
  };
  // Each case breaks the grid: zero columns, zero rows, a box whose size differs from the grid's,
  // a default box, an inverted box, or negative columns. Both fills must then leave the 7s in
  // place.
  for (const Case& c : {Case{0, 4, IntBox(0, 0, 3, 3)}, Case{4, 0, IntBox(0, 0, 3, 3)},
                        Case{4, 4, IntBox(0, 0, 1, 1)}, Case{4, 4, IntBox()},
                        Case{4, 4, IntBox(3, 3, 0, 0)}, Case{-4, 4, IntBox(0, 0, 3, 3)}}) {
    std::vector<std::uint32_t> grid(16, 7);
    rasterizePolygonToGrid(grid.data(), c.columns, c.rows, c.box, square.data(), 4, kInk);
    fillTrapezoidCells(grid.data(), c.columns, c.rows, c.box,
                       Trapezoid{{0, 0}, {3, 0}, {0, 3}, {3, 3}}, kInk);
    EXPECT_EQ(grid, std::vector<std::uint32_t>(16, 7));
  }
  // A null grid with valid sizes only has to return without touching memory.
  rasterizePolygonToGrid(nullptr, 4, 4, IntBox(0, 0, 3, 3), square.data(), 4, kInk);
}

TEST(RasterGrid, FarAwayCrossingsAndFlatTrapezoidsStayInTheGrid) {
  std::vector<std::uint32_t> grid(16, 0);
  // The x values at ±3e9 lie beyond int range, and the top and bottom share y = 1, so the
  // trapezoid has no height.
  fillTrapezoidCells(grid.data(), 4, 4, IntBox(0, 0, 3, 3),
                     Trapezoid{{-3e9f, 1}, {3e9f, 1}, {-3e9f, 1}, {3e9f, 1}}, kInk);
  EXPECT_EQ(grid, std::vector<std::uint32_t>(16, 0));  // yc <= yp
  // The triangle spans the whole int range, so edge differences exceed int. Cell (row 0, column 3)
  // has x above y, which puts it inside.
  const auto wide = pointsOf<int>({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}});
  rasterizePolygonToGrid(grid.data(), 4, 4, IntBox(0, 0, 3, 3), wide.data(), 3, kInk);
  EXPECT_EQ(grid[3], kInk);
}

}  // namespace
