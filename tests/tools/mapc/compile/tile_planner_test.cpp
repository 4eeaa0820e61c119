/*
 * Tests planTiles, which places each feature in the cell of 2^level units that holds its anchor.
 * It splits cells whose summed cost goes over the capacity limit and numbers the tiles one after
 * another from nextId, which it advances. Each tile's content box is the union of its features'
 * boxes. Planning fails, with an error, when a limit cannot be met.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools/mapc/compile/TilePlanner.h"

namespace {

// The feature is anchored at (x, y), and its box runs from (x, y) to (x+3, y+2). cost[0] is the
// value the split test adds up against the limit.
mapc::PlannedFeature at(int32_t x, int32_t y, uint32_t cost = 1) {
  return {x, y, {x, y, x + 3, y + 2}, {cost, 1}};
}

TEST(TilePlannerTest, FeaturesGoToTheCellOfTheirAnchor) {
  // Cells of 2^10 units: two features in cell (1, 0), one in (0, 1), one in (0, 0).
  const std::vector<mapc::PlannedFeature> features = {at(1030, 5), at(10, 1500), at(2000, 20),
                                                      at(1, 1)};
  uint32_t nextId = 1;
  std::vector<mapc::PlannedTile> tiles;
  std::string error;
  ASSERT_TRUE(mapc::planTiles(features, 10, {}, nextId, tiles, error)) << error;
  // At level 10, the anchor (1030, 5) gives cell (1030>>10, 5>>10) = (1, 0), and (2000, 20) falls
  // in the same cell. (10, 1500) falls in (0, 1) and (1, 1) in (0, 0), so the plan has three
  // cells.
  ASSERT_EQ(tiles.size(), 3u);
  // Ids 1 to 3 are used, which leaves nextId at 4.
  EXPECT_EQ(nextId, 4u);
  // The tiles come out in the order (0,0), (1,0), (0,1): by y first, then by x.
  EXPECT_EQ(tiles[0].features, (std::vector<uint32_t>{3}));
  EXPECT_EQ(tiles[1].features, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(tiles[2].features, (std::vector<uint32_t>{1}));
  EXPECT_EQ(tiles[1].id, 2u);
  // The content box is the features' union, not the cell.
  EXPECT_EQ(tiles[1].contentBox, (TileBox{1030, 5, 2003, 22}));
}

TEST(TilePlannerTest, FullCellsSplitAndIdsRunWithoutGaps) {
  // A fixed seed makes the feature set, and so the plan, the same on every run.
  std::mt19937 random(3);
  // Every coordinate is below 2^16, so at level 16 all features share cell (0,0). Any split
  // therefore comes from the capacity limit alone.
  std::uniform_int_distribution<int32_t> coordinate(0, (1 << 16) - 1);
  std::vector<mapc::PlannedFeature> features;
  for (int i = 0; i < 5000; ++i) {
    features.push_back(at(coordinate(random), coordinate(random), 1 + i % 5));
  }
  // Many at one unit: cut into runs.
  for (int i = 0; i < 300; ++i) {
    // 300 features of cost 7 at one point add up to 2100, far over the limit of 100. So features
    // at a single anchor must be spread over many tiles.
    features.push_back(at(777, 777, 7));
  }
  mapc::TileCapacity capacity;
  // The first limit is what the loop below checks against the summed cost[0] of each tile.
  capacity.limit = {100, 4096};
  uint32_t nextId = 1;
  std::vector<mapc::PlannedTile> tiles;
  std::string error;
  ASSERT_TRUE(mapc::planTiles(features, 16, capacity, nextId, tiles, error)) << error;
  std::set<uint32_t> placed;
  for (size_t t = 0; t < tiles.size(); ++t) {
    // Tile ids must run 1, 2, 3, … in vector order, with no gaps.
    EXPECT_EQ(tiles[t].id, t + 1);
    uint64_t cost = 0;
    for (const uint32_t index : tiles[t].features) {
      // insert() reports false on a repeat, so no feature may appear in two tiles.
      EXPECT_TRUE(placed.insert(index).second);
      cost += features[index].cost[0];
      EXPECT_TRUE(tiles[t].contentBox.contains(features[index].box));
    }
    EXPECT_LE(cost, 100u);
  }
  // No feature appears twice, and the count matches, so every feature was placed exactly once.
  EXPECT_EQ(placed.size(), features.size());
  // Same input, same plan.
  uint32_t againId = 1;
  std::vector<mapc::PlannedTile> again;
  ASSERT_TRUE(mapc::planTiles(features, 16, capacity, againId, again, error));
  ASSERT_EQ(again.size(), tiles.size());
  // Only the last tile's feature list is compared between the two runs.
  EXPECT_EQ(again.back().features, tiles.back().features);
}

TEST(TilePlannerTest, LimitsThatCannotBeMetAreErrors) {
  uint32_t nextId = 1;
  std::vector<mapc::PlannedTile> tiles;
  std::string error;
  mapc::TileCapacity capacity;
  capacity.limit = {4, 4096};
  // A single feature of cost 5 cannot fit under a limit of 4.
  EXPECT_FALSE(mapc::planTiles({at(0, 0, 5)}, 4, capacity, nextId, tiles, error));
  EXPECT_FALSE(error.empty());
  // nextId starts at 262143. At level 4 the anchors (0,0) and (100,100) fall in cells (0,0) and
  // (6,6), so the plan needs ids 262143 and 262144, and it fails.
  nextId = (1u << 18) - 1;
  tiles.clear();
  EXPECT_FALSE(mapc::planTiles({at(0, 0), at(100, 100)}, 4, {}, nextId, tiles, error));
}

}  // namespace
