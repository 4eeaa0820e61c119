// The size-driven clean-up: least recently used tiles that are not requested go first, at
// most fifteen between two estimates, and evicting a tile drops only the flow it alone wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"

namespace {

class RecordingObserver : public TrafficObserver {
 public:
  void trafficUpdateCore(const std::vector<uint32_t>&) override {}
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override {
    cleanUps.push_back(tileIds);
  }
  std::vector<std::vector<uint32_t>> cleanUps;
};

// Twenty major-road tiles 101 to 120, each written by its own download and last used in
// that order; tile 101, the least recently used, is requested.
class TrafficBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<TrafficTileEntry> known;
    for (int32_t tile = 101; tile <= 120; ++tile) {
      TrafficTileEntry entry = trafficEntry(0, tile);
      entry.lastUsed = 5000 + tile;
      entry.downloadTime = 5000;
      entry.refreshTime = 5000;
      known.push_back(entry);
      probe_.storeFlowTile(static_cast<uint32_t>(tile), entry);
    }
    // Shuffled, so that the order of the list does not stand in for the order of use.
    std::rotate(known.begin(), known.begin() + 7, known.end());
    probe_.setKnownTiles(known);
    probe_.setRequestedTiles({trafficEntry(0, 101)});
    tileBytes_ = manager_.estimateCacheSize() / 20;
    manager_.addDisplayObserver(&display_);
    manager_.addRoutingObserver(&routing_);
  }

  std::vector<int32_t> heldTiles() {
    std::vector<int32_t> held;
    for (int32_t tile = 101; tile <= 120; ++tile) {
      if (probe_.holdsFlowTile(static_cast<uint32_t>(tile))) {
        held.push_back(tile);
      }
    }
    return held;
  }

  TrafficManager manager_;
  TrafficManagerProbe probe_{manager_};
  RecordingObserver display_;
  RecordingObserver routing_;
  int64_t tileBytes_ = 0;
};

TEST_F(TrafficBudgetTest, TheLeastRecentlyUsedUnrequestedTilesGoFifteenAtATime) {
  ASSERT_GT(tileBytes_, 0);
  // Room for six tiles: one pass of fifteen leaves five, and the estimate is then within.
  manager_.setCacheLimit(static_cast<int32_t>(6 * tileBytes_));
  manager_.cleanUpCache();
  EXPECT_EQ(heldTiles(), (std::vector<int32_t>{101, 117, 118, 119, 120}));
  EXPECT_EQ(pairsOf(probe_.knownTiles()).size(), 5u);
  EXPECT_EQ(display_.cleanUps.size(), 15u);
  EXPECT_EQ(routing_.cleanUps.size(), 15u);
  EXPECT_EQ(display_.cleanUps.front(), std::vector<uint32_t>{102});

  // No room at all: every tile that is not requested goes, the requested one stays.
  manager_.setCacheLimit(1);
  manager_.cleanUpCache();
  EXPECT_EQ(heldTiles(), std::vector<int32_t>{101});
  EXPECT_EQ(pairsOf(probe_.knownTiles()), (std::vector<TrafficPair>{{0, 101}}));
}

TEST_F(TrafficBudgetTest, EvictingMinorRoadsKeepsWhatTheMajorRoadsAnswerAlsoWrote) {
  // Tile 7's major-road answer wrote tiles 107 and 108, its minor-road answer 107 and 109.
  const TrafficTileEntry major = trafficEntry(0, 7);
  const TrafficTileEntry minor = trafficEntry(1, 7);
  probe_.storeFlowTile(107, major);
  probe_.storeFlowTile(108, major);
  probe_.storeFlowTile(107, minor);
  probe_.storeFlowTile(109, minor);
  std::vector<TrafficTileEntry> known = probe_.knownTiles();
  known.push_back(major);
  known.push_back(minor);
  probe_.setKnownTiles(known);

  manager_.evictTile(minor);
  EXPECT_TRUE(probe_.holdsFlowTile(107));
  EXPECT_TRUE(probe_.holdsFlowTile(108));
  EXPECT_FALSE(probe_.holdsFlowTile(109));
  // The observers hear of every tile the evicted answer had written.
  EXPECT_EQ(display_.cleanUps.back(), (std::vector<uint32_t>{107, 109}));

  // Without a known entry nothing is evicted.
  manager_.evictTile(minor);
  EXPECT_EQ(display_.cleanUps.size(), 1u);

  manager_.evictTile(major);
  EXPECT_FALSE(probe_.holdsFlowTile(107));
  EXPECT_FALSE(probe_.holdsFlowTile(108));
  EXPECT_EQ(routing_.cleanUps.back(), (std::vector<uint32_t>{107, 108}));
  EXPECT_EQ(pairsOf(probe_.knownTiles()).size(), 20u);
}

}  // namespace
