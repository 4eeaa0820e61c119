/*
 * Checks the heat-map colour ramp, and how buildHeatMapGrid turns a grid of positions and values
 * into one vertex strip on a HeatMapTile, including grids it must reject while still marking the
 * tile dirty.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/vxcc/items/tiles/HeatMapGeometry.h"

namespace {

// A rows × columns grid, 10 units apart, with every value 0.5 and marked as having data.
HeatMapGrid gridOf(int rows, int columns) {
  HeatMapGrid grid;
  grid.rows = rows;
  grid.columns = columns;
  grid.hasData = true;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      grid.positions.emplace_back(column * 10, row * 10);
      grid.values.push_back(0.5f);
    }
  }
  return grid;
}

TEST(HeatMapGeometryTest, ColoursByValue) {
  EXPECT_EQ(heatMapColour(0.0f).alpha, 0);
  EXPECT_EQ(heatMapColour(0.01f).alpha, 51);
  EXPECT_EQ(heatMapColour(0.1f).alpha, 102);
  EXPECT_EQ(heatMapColour(0.9f).red, 255);
  EXPECT_EQ(heatMapColour(0.9f).green, 0);
  // NaN is fully transparent, as 0 is.
  EXPECT_EQ(heatMapColour(std::nanf("")).alpha, 0);
}

TEST(HeatMapGeometryTest, BandsJoinIntoOneStrip) {
  HeatMapTile tile;
  buildHeatMapGrid(gridOf(3, 4), tile);
  // 3 rows give 2 bands. The 3 drawn columns make 6 vertices per band, and repeating the first and
  // last adds 2, so 2 × 8 = 16.
  ASSERT_EQ(tile.vertices.size(), 16u);
  EXPECT_TRUE(tile.dirty);
  // Each band repeats its first and last vertex; the last column is not drawn.
  EXPECT_EQ(tile.vertices[0].x, 0);
  EXPECT_EQ(tile.vertices[1].x, 0);
  EXPECT_EQ(tile.vertices[7].x, 20);
  EXPECT_EQ(tile.vertices[7].y, 10);
  EXPECT_EQ(tile.vertices[8].y, 10);
}

TEST(HeatMapGeometryTest, GridsTooSmallOrShortBuildNothingButMarkTheTile) {
  // Each size is built twice on the same tile: once from a grid of the clamped size, and once
  // declaring the raw rows and columns over those lists. The preset vertices show that the build
  // clears them.
  for (auto [rows, columns] : {std::pair{1, 4}, std::pair{3, 1}, std::pair{0, 0}, std::pair{-2, 5}}) {
    HeatMapTile tile;
    tile.vertices.resize(3);
    buildHeatMapGrid(gridOf(std::max(rows, 0), std::max(columns, 0)), tile);
    HeatMapGrid declared = gridOf(std::max(rows, 0), std::max(columns, 0));
    declared.rows = rows;
    declared.columns = columns;
    buildHeatMapGrid(declared, tile);
    EXPECT_TRUE(tile.vertices.empty()) << rows << "x" << columns;
    EXPECT_TRUE(tile.dirty);
  }
  HeatMapGrid shortLists = gridOf(3, 4);
  // 5 values for 12 positions.
  shortLists.values.resize(5);
  HeatMapTile tile;
  buildHeatMapGrid(shortLists, tile);
  EXPECT_TRUE(tile.vertices.empty());
  HeatMapGrid empty = gridOf(3, 4);
  // With hasData false nothing is built, even though the lists are full.
  empty.hasData = false;
  buildHeatMapGrid(empty, tile);
  EXPECT_TRUE(tile.vertices.empty());
  EXPECT_TRUE(tile.dirty);
}

}  // namespace
