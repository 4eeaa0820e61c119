/*
 * Checks SpatialGrid, a density grid built from weighted points inside the box minX..maxY, by
 * reading its public fields after each build call. build picks a level and cell size from the box
 * extent, aligns the origin to that cell size and puts each point into a coarse cell. It then
 * spreads each cell's weight over fine cells and stores values divided by smoothedMax, which
 * blends across successive builds. Other tests cover the static colour ramp and the hand-off of a
 * built grid to buildHeatMapGrid, with rows and columns swapped.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "shared/vxcc/items/tiles/HeatMapGeometry.h"
#include "shared/vxcc/overlays/heatmap/SpatialGrid.h"
#include "shared/vxcc/overlays/reach/DriveHullOverlay.h"

namespace {

// Sets only the bounding box; every other field keeps its default, so each test starts from the
// unbuilt state the first test checks.
SpatialGrid gridOver(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  SpatialGrid grid;
  grid.minX = minX;
  grid.minY = minY;
  grid.maxX = maxX;
  grid.maxY = maxY;
  return grid;
}

// Values are stored column-major at column × fineRows + row and divided by smoothedMax;
// multiplying back gives the raw weight, e.g. 5.0 at the point's own fine cell in the one-point
// test.
float fineAt(const SpatialGrid& grid, int32_t column, int32_t row) {
  return grid.values.at(static_cast<std::size_t>(column) * static_cast<std::size_t>(grid.fineRows) +
                        static_cast<std::size_t>(row)) *
         grid.smoothedMax;
}

TEST(SpatialGridTest, StartsEmptyWithTheInitialMaximum) {
  const SpatialGrid grid;
  EXPECT_TRUE(grid.centers.empty());
  EXPECT_FALSE(grid.built);
  // Until a caller sets it, the default box is inverted: minX is INT_MAX and maxY is INT_MIN.
  EXPECT_EQ(grid.minX, INT_MAX);
  EXPECT_EQ(grid.maxY, INT_MIN);
  EXPECT_FLOAT_EQ(grid.smoothedMax, 10.0f);
  // The overlay's heat density grid also starts unbuilt, with no values.
  DriveHullOverlay overlay;
  EXPECT_TRUE(overlay.heatDensity().values.empty());
  EXPECT_FALSE(overlay.heatDensity().built);
}

TEST(SpatialGridTest, NoPointsLeaveTheGridUnbuiltWithMaximumZero) {
  SpatialGrid grid = gridOver(0, 0, 100, 100);
  // maxValue is preset so the test shows that a build with no points resets it to zero rather than
  // leaving it.
  grid.maxValue = 7.0f;
  grid.build({}, 1.0f);
  EXPECT_FALSE(grid.built);
  EXPECT_EQ(grid.maxValue, 0.0f);
  EXPECT_EQ(grid.pointCount, 0);
}

TEST(SpatialGridTest, CellSizeFollowsTheExtent) {
  struct Case {
    int32_t span;
    uint32_t level;
    int32_t cellSize;
  };
  // Spans under 35 units (down to a single place) are level 0, not log2 of nothing.
  for (const Case& c : {Case{70, 1, 2}, Case{34, 0, 1}, Case{0, 0, 1}, Case{35 * 64, 6, 64}}) {
    SCOPED_TRACE(c.span);
    // The height is half the span, so the width decides the level; for span 70 that is level 1,
    // cells of 2 and fineColumns 6 × (70 / 2 + 1) = 216.
    SpatialGrid grid = gridOver(1000, 2000, 1000 + c.span, 2000 + c.span / 2);
    grid.build({{1000, 2000, 1}}, 1.0f);
    EXPECT_TRUE(grid.built);
    EXPECT_EQ(grid.level, c.level);
    EXPECT_EQ(grid.cellSize, c.cellSize);
    EXPECT_EQ(grid.finePerCoarse, 6);
    EXPECT_EQ(grid.fineColumns, 6 * (c.span / c.cellSize + 1));
    EXPECT_EQ(grid.centers.size(), static_cast<std::size_t>(grid.fineColumns) * grid.fineRows);
    // The half-cell offset is integer: none for cells of one unit.
    EXPECT_EQ(grid.originX, 1000 / c.cellSize * c.cellSize);
    EXPECT_FLOAT_EQ(grid.centers[0].x, static_cast<float>(grid.originX + c.cellSize / 2));
    // With six fine columns to each coarse cell, fine column 3 sits half a cell to the right of
    // column 0.
    EXPECT_FLOAT_EQ(grid.centers[static_cast<std::size_t>(3 * grid.fineRows)].x,
                    static_cast<float>(grid.originX + c.cellSize / 2) + c.cellSize * 0.5f);
  }
}

TEST(SpatialGridTest, OriginClearsTheLevelsLowBitsAlsoBelowZero) {
  // With cells of 2, -7 rounds down to -8 rather than toward zero, and 5 rounds down to 4.
  SpatialGrid grid = gridOver(-7, 5, 63, 40);  // 70 units: level 1
  grid.build({{-7, 5, 1}}, 1.0f);
  EXPECT_EQ(grid.originX, -8);
  EXPECT_EQ(grid.originY, 4);
}

TEST(SpatialGridTest, OnePointSpreadsAroundTheFirstFineCellOfItsCoarseCell) {
  // 140 / 4 + 1 = 36 coarse cells each way; the point (41, 22) lands in coarse cell (10, 5), whose
  // first fine cell is (60, 30).
  SpatialGrid grid = gridOver(0, 0, 140, 140);  // level 2, cells of 4, 36 × 36 coarse
  grid.build({{41, 22, 5}}, 1.0f);
  ASSERT_EQ(grid.cells.size(), 1u);
  EXPECT_EQ(grid.cells[0].x, 6 * 10);
  EXPECT_EQ(grid.cells[0].y, 6 * 5);
  EXPECT_EQ(grid.cells[0].weight, 5);
  EXPECT_FLOAT_EQ(fineAt(grid, 60, 30), 5.0f);
  EXPECT_LT(fineAt(grid, 62, 32), 5.0f);
  // The spread is symmetric: fine cells two columns left and right of the peak hold equal values.
  EXPECT_FLOAT_EQ(fineAt(grid, 58, 30), fineAt(grid, 62, 30));
  EXPECT_EQ(fineAt(grid, 0, 0), 0.0f);
  // smoothedMax starts at 10 and becomes (10 + 5) / 2 = 7.5, the mean of its previous value and
  // this build's peak.
  EXPECT_FLOAT_EQ(grid.smoothedMax, 7.5f);
  EXPECT_FLOAT_EQ(grid.values[60u * grid.fineRows + 30u], 5.0f / 7.5f);
}

TEST(SpatialGridTest, RunningMaximumSmoothsTwoBuilds) {
  SpatialGrid grid = gridOver(0, 0, 100, 100);
  // A peak of 30 gives (10 + 30) / 2 = 20; the second, identical build gives (20 + 30) / 2 = 25.
  grid.build({{50, 50, 30}}, 1.0f);
  EXPECT_FLOAT_EQ(grid.smoothedMax, 20.0f);
  EXPECT_FLOAT_EQ(grid.maxValue, 20.0f);
  grid.build({{50, 50, 30}}, 1.0f);
  EXPECT_FLOAT_EQ(grid.smoothedMax, 25.0f);
  // Normalised values can exceed 1.
  const auto peak = std::max_element(grid.values.begin(), grid.values.end());
  EXPECT_FLOAT_EQ(*peak, 30.0f / 25.0f);
}

TEST(SpatialGridTest, PointsOutsideTheBoxAreLeftOut) {
  SpatialGrid grid = gridOver(0, 0, 100, 100);
  // pointCount counts all four inputs, but only (50, 50) lies inside the box and becomes a cell.
  grid.build({{50, 50, 3}, {500, 50, 9}, {50, -400, 9}, {INT_MIN, INT_MAX, 9}}, 1.0f);
  EXPECT_EQ(grid.pointCount, 4);
  ASSERT_EQ(grid.cells.size(), 1u);
  EXPECT_EQ(grid.cells[0].weight, 3);
}

TEST(SpatialGridTest, HostileInputsBuildFiniteGrids) {
  struct Case {
    const char* name;
    int32_t minX, minY, maxX, maxY;
    std::vector<HeatPoint> points;
    float scale;
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> coordinate(0, 1 << 20);
  // A million uniform points over a box of 2^20 units exercise the largest extent and a long
  // accumulation.
  std::vector<HeatPoint> many(1000000);
  for (HeatPoint& point : many) {
    point = {coordinate(random), coordinate(random), 1};
  }
  const std::vector<Case> cases{
      {"million points", 0, 0, 1 << 20, 1 << 20, many, 1.0f},
      {"weights 0 and INT_MAX",
       0,
       0,
       1000,
       1000,
       {{5, 5, 0}, {5, 5, INT_MAX}, {900, 9, INT_MAX}},
       4.0f},
      {"all at one place", 77, 77, 77, 77, {{77, 77, 2}, {77, 77, 2}}, 1.0f},
      {"box of the whole int range",
       INT_MIN,
       INT_MIN,
       INT_MAX,
       INT_MAX,
       {{INT_MIN, INT_MIN, 1}, {INT_MAX, INT_MAX, 1}, {0, 0, 1}},
       1.0f},
      {"scale NaN", 0, 0, 500, 500, {{10, 10, 4}}, std::nanf("")},
      {"scale infinite", 0, 0, 500, 500, {{10, 10, 4}}, INFINITY},
      {"scale minus infinite", 0, 0, 500, 500, {{10, 10, 4}}, -INFINITY},
      {"scale 1e30", 0, 0, 500, 500, {{10, 10, 4}}, 1e30f},
      {"inverted box", 10, 10, 0, 0, {{5, 5, 4}}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpatialGrid grid = gridOver(c.minX, c.minY, c.maxX, c.maxY);
    grid.build(c.points, c.scale);
    EXPECT_TRUE(grid.built);
    // Whatever the box, the fine grid holds at most 72 × 72 × 36 = 186624 centres.
    EXPECT_LE(grid.centers.size(), 72u * 72u * 36u);
    EXPECT_EQ(grid.values.size(), grid.centers.size());
    EXPECT_TRUE(std::isfinite(grid.smoothedMax));
    // Each normalised value must be finite and non-negative, even for NaN or infinite scales,
    // INT_MAX weights or an inverted box.
    for (const float value : grid.values) {
      ASSERT_TRUE(std::isfinite(value));
      ASSERT_GE(value, 0.0f);
    }
  }
}

TEST(SpatialGridTest, RampIsTheHeatMapColour) {
  struct Case {
    float value;
    float red, green, blue, alpha;
  };
  // Alpha is 0 at 0, 51 at 0.01 and 102 from 0.1 up; the colour moves from (153, 209, 0) through
  // the bands to (255, 0, 0) at 1.
  for (const Case& c : {Case{0.0f, 153, 209, 0, 0}, Case{0.01f, 153, 209, 0, 51},
                        Case{1.0f, 255, 0, 0, 102}, Case{0.1f, 153, 209, 0, 102},
                        // 0.2f lies a hair above 0.2, compared in double: the next band.
                        Case{0.2f, 153, 209, 7, 102}, Case{0.25f, 255, 219, 7, 102},
                        Case{0.6f, 255, 114, 0, 102}}) {
    SCOPED_TRACE(c.value);
    float red = -1;
    float green = -1;
    float blue = -1;
    float alpha = -1;
    SpatialGrid::rampColor(c.value, red, green, blue, alpha);
    EXPECT_EQ(red, c.red);
    EXPECT_EQ(green, c.green);
    EXPECT_EQ(blue, c.blue);
    EXPECT_EQ(alpha, c.alpha);
  }
}

TEST(SpatialGridTest, BuiltGridFeedsTheHeatMapStripColumnByColumn) {
  SpatialGrid grid = gridOver(0, 0, 70, 35);  // cells of 2: 36 columns, 19 rows
  grid.build({{10, 10, 8}, {60, 30, 3}}, 1.0f);
  ASSERT_TRUE(grid.built);
  HeatMapGrid strip;
  // The strip is filled transposed: each fine column of the grid becomes one strip row.
  grid.toHeatMapGrid(strip);
  EXPECT_EQ(strip.rows, grid.fineColumns);
  EXPECT_EQ(strip.columns, grid.fineRows);
  HeatMapTile tile;
  buildHeatMapGrid(strip, tile);
  const auto rows = static_cast<std::size_t>(grid.fineColumns);
  const auto columns = static_cast<std::size_t>(grid.fineRows);
  // A strip of R rows and C columns yields two vertices per column for each of the R − 1 bands
  // between neighbouring rows.
  ASSERT_EQ(tile.vertices.size(), 2 * columns * (rows - 1));
  // The first band's second vertex is node (0, 0), its third node (1, 0): fine column 1.
  const HeatMapVertex expected = heatMapColour(grid.values[columns]);
  // Tile coordinates are integers, so the float centre is truncated before comparing.
  EXPECT_EQ(tile.vertices[2].x, static_cast<int32_t>(grid.centers[columns].x));
  EXPECT_EQ(tile.vertices[2].y, static_cast<int32_t>(grid.centers[columns].y));
  EXPECT_EQ(tile.vertices[2].alpha, expected.alpha);
  EXPECT_EQ(tile.vertices[2].green, expected.green);
}

}  // namespace
