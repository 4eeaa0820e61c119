// The manager's flow lookups: handed out only while flow is on, custom flow laid over the
// downloaded tile in a new object, route items filled tile by tile, and the budget's estimate.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/vxcc/data/access/SegmentTrafficQuery.h"
#include "shared/vxcc/traffic/CustomTraffic.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Builds one flow record for mergeFlowRecords, with no split points and the single bucket 3 unless
// given. Entries are read back under segmentIndex << 1 | direction, so flowRecord(5, 2, 1, ...)
// sits at 2 << 1 | 1 = 5.
TrafficSegmentRecord flowRecord(int32_t tileId, int32_t segmentIndex, uint8_t direction,
                                uint8_t speed, std::vector<float> splits = {},
                                std::vector<uint8_t> buckets = {3}) {
  TrafficSegmentRecord record;
  record.tileId = tileId;
  record.segmentIndex = segmentIndex;
  record.direction = direction;
  record.speed = speed;
  record.splits = std::move(splits);
  record.buckets = std::move(buckets);
  return record;
}

class FlowLookupsTest : public ::testing::Test {
 protected:
  // Every test starts from the same downloaded flow. Tile 5 holds segment 1 forwards (speed 42,
  // one split, buckets 2 and 4) and segment 2 backwards (speed 1, bucket 0). Tile 9 holds segment
  // 7 forwards at 80. The changed-tile list is not checked.
  void SetUp() override {
    std::vector<uint32_t> changedTiles;
    manager.mergeFlowRecords({flowRecord(5, 1, 0, 42, {0.5f}, {2, 4}),
                              flowRecord(5, 2, 1, 1, {}, {0}), flowRecord(9, 7, 0, 80)},
                             changedTiles);
  }

  // Default-constructed, so both modes start at 0 and every flow lookup answers null until a test
  // turns flow on.
  TrafficManager manager;
};

TEST_F(FlowLookupsTest, FlowIsHandedOutOnlyWhileFlowIsOn) {
  EXPECT_EQ(manager.getFlowTileForDisplay(5), nullptr);
  manager.setDisplayMode(1);
  // Display mode 1 turns on incidents only, so flow stays off for both lookups.
  EXPECT_EQ(manager.getFlowTileForRouting(5), nullptr);

  manager.setRoutingMode(2);
  // Routing mode 2 is enough for the display lookup too: a lookup follows whether flow is on for
  // the manager, not the mode of its own side.
  const std::shared_ptr<const TileTrafficInfo> display = manager.getFlowTileForDisplay(5);
  ASSERT_NE(display, nullptr);
  // Both lookups hand out the stored object itself.
  EXPECT_EQ(manager.getFlowTileForRouting(5), display);
  EXPECT_EQ(display->entryCount(), 2);
  EXPECT_EQ(manager.getFlowTileForDisplay(6), nullptr);
}

TEST_F(FlowLookupsTest, CustomFlowMakesANewTileAndLeavesTheHeldOneAlone) {
  manager.setDisplayMode(2);
  const std::shared_ptr<const TileTrafficInfo> downloaded = manager.getFlowTileForDisplay(5);
  ASSERT_NE(downloaded, nullptr);

  CustomTrafficContent custom;
  // Overwrites segment 1 forwards, adds segment 3, and makes tile 12 of custom flow alone.
  custom.flow[5][1 << 1] = SegmentTraffic{{}, {0}, 1};
  custom.flow[5][3 << 1 | 1] = SegmentTraffic{{0.25f}, {1, 2}, 30};
  custom.flow[12][15 << 1] = SegmentTraffic{{}, {0}, 50};
  manager.replaceCustomTraffic(std::move(custom));
  // Custom flow counts only while the custom source is on.
  EXPECT_EQ(manager.getFlowTileForDisplay(5), downloaded);
  // Custom source on: from here the lookups answer the downloaded tile with the custom entries
  // laid over it.
  manager.setCustomTraffic(1);

  const std::shared_ptr<const TileTrafficInfo> merged = manager.getFlowTileForDisplay(5);
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged, downloaded);
  SegmentSpeeds before;
  // The downloaded object is left as it was, with its 2 entries and speed 42 for segment 1
  // forwards.
  downloaded->exportSegmentSpeeds(before);
  EXPECT_EQ(before.size(), 2u);
  EXPECT_EQ(before.at(1 << 1).speed, 42);
  SegmentSpeeds after;
  merged->exportSegmentSpeeds(after);
  // 3 entries: segment 1 forwards from the custom flow, segment 2 backwards kept from the
  // download, and segment 3 backwards added.
  EXPECT_EQ(after.size(), 3u);
  EXPECT_EQ(after.at(1 << 1).speed, 1);
  EXPECT_EQ(after.at(1 << 1).buckets, std::vector<uint8_t>{0});
  EXPECT_EQ(after.at(3 << 1 | 1).speed, 30);
  EXPECT_EQ(after.at(2 << 1 | 1).buckets, std::vector<uint8_t>{0});
  EXPECT_EQ(merged->entryCapacity(), 128);

  // Tile 12 has no downloaded flow, so its tile is built from its one custom entry; display mode 2
  // keeps flow on for the routing lookup.
  const std::shared_ptr<const TileTrafficInfo> customOnly = manager.getFlowTileForRouting(12);
  ASSERT_NE(customOnly, nullptr);
  EXPECT_EQ(customOnly->entryCount(), 1);
  manager.setCustomTraffic(0);
  // The merged tiles stay in the store.
  EXPECT_EQ(manager.getFlowTileForRouting(12), customOnly);
}

TEST_F(FlowLookupsTest, RouteItemsAreFilledFromTheirTilesInTheCallersOrder) {
  std::vector<SegmentTrafficQuery> items(5);
  // Tile 7 is not held, and (5, 2, 0) names segment 2 in the direction it lacks, so items 2 and 4
  // stay unfound.
  const int32_t keys[5][3] = {{9, 7, 0}, {5, 1, 0}, {7, 0, 0}, {5, 2, 1}, {5, 2, 0}};
  for (std::size_t index = 0; index < items.size(); ++index) {
    items[index].tileId = keys[index][0];
    items[index].segmentIndex = keys[index][1];
    items[index].direction = static_cast<uint8_t>(keys[index][2]);
  }
  manager.annotateRouteItems(items);
  for (const SegmentTrafficQuery& item : items) {
    EXPECT_FALSE(item.found) << "flow is off";
  }

  manager.setRoutingMode(2);
  manager.annotateRouteItems(items);
  const bool found[5] = {true, true, false, true, false};
  // Unfound items read speed 0 and found ones the merged record's speed, each at its own index.
  const int32_t speeds[5] = {80, 42, 0, 1, 0};
  for (std::size_t index = 0; index < items.size(); ++index) {
    EXPECT_EQ(items[index].tileId, keys[index][0]);
    EXPECT_EQ(items[index].segmentIndex, keys[index][1]);
    EXPECT_EQ(items[index].found, found[index]) << index;
    EXPECT_EQ(items[index].speed, speeds[index]) << index;
  }
  EXPECT_EQ(items[1].buckets, (std::vector<uint8_t>{2, 4}));
  ASSERT_EQ(items[1].splits.size(), 1u);
  // The split merged as 0.5 comes back as 127/255 rather than exactly 0.5, so it is compared
  // within 1e-6.
  EXPECT_NEAR(items[1].splits[0], 127.0 / 255.0, 1e-6);
}

TEST_F(FlowLookupsTest, TheEstimateCountsEveryStoreByItsRuleUntilAStop) {
  // Two flow tiles of 128 entries and 128 split points each.
  EXPECT_EQ(manager.estimateCacheSize(), 2 * (5 * 128 + 2 * 128 + 32));

  // The first incident lies on segments of tiles 5 and 6; the second has no segment at all.
  Incident first;
  first.id = 1;
  first.segments.push_back(flowRecord(5, 1, 0, 0));
  first.segments.push_back(flowRecord(6, 1, 1, 0));
  Incident second;
  second.id = 2;
  manager.publishIncidentTile(5, buildIncidentTile(5, {first, second}));
  // Two incidents, and routing entries in tiles 5 and 6, one each.
  EXPECT_EQ(manager.estimateCacheSize(),
            2 * (5 * 128 + 2 * 128 + 32) + 2 * 136 + 2 * (14 * 1 + 20));

  // stop() is static, and this still-living manager's estimate drops to 0 after it.
  TrafficManager::stop();
  EXPECT_EQ(manager.estimateCacheSize(), 0);
}

}  // namespace
