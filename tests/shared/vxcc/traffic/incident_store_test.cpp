// The manager's incident stores: each incident tile's routing entries kept apart from its
// neighbours', and the lookups over tables and routing entries.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "shared/vxcc/traffic/CustomTraffic.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

struct SegmentOn {
  int32_t tile;
  int32_t index;
  uint8_t direction;
};

// An incident of 10 minutes over 2 km on whole segments; open code 0 closes them.
Incident incident(int32_t id, int32_t openCode, const std::vector<SegmentOn>& segments) {
  Incident made;
  made.id = id;
  made.openCode = openCode;
  made.delayMins = 10.0f;
  made.delayKms = 2.0f;
  for (const SegmentOn& on : segments) {
    TrafficSegmentRecord segment;
    segment.tileId = on.tile;
    segment.segmentIndex = on.index;
    segment.direction = on.direction;
    segment.buckets = {2};
    made.segments.push_back(segment);
  }
  return made;
}

int32_t segmentId(int32_t tile, int32_t index, int32_t direction) {
  return tile << 13 | index << 1 | direction;
}

std::vector<int32_t> incidentIdsOn(TrafficManager& manager, int32_t segment) {
  std::vector<CustomRoutingItem> items;
  manager.getIncidentsOnSegment(segment, items);
  std::vector<int32_t> ids;
  for (const CustomRoutingItem& item : items) {
    ids.push_back(item.incidentId);
  }
  return ids;
}

std::size_t routingEntriesOf(TrafficManager& manager, uint32_t tile) {
  IncidentRoutingTiles routing;
  CustomSegmentIncidents custom;
  manager.copyRoutingTraffic(routing, custom);
  const auto found = routing.find(tile);
  return found == routing.end() ? 0 : found->second->entries.size();
}

class IncidentStoreTest : public ::testing::Test {
 protected:
  // Incidents only.
  void SetUp() override { manager.setRoutingMode(1); }

  TrafficManager manager{nullptr, TrafficTiming{[] { return 1000; }, 0.001}};
};

TEST_F(IncidentStoreTest, AnIncidentTileReplacesAndDropsOnlyTheRoutingEntriesItMade) {
  const int32_t shared = segmentId(8, 1, 0);
  // Tile 7's closure reaches into tile 8, and so does an incident of tile 9.
  manager.publishIncidentTile(7, buildIncidentTile(7, {incident(70, 0, {{7, 3, 1}, {8, 1, 0}})}));
  manager.publishIncidentTile(9, buildIncidentTile(9, {incident(90, 1, {{8, 1, 0}})}));
  EXPECT_EQ(incidentIdsOn(manager, shared), (std::vector<int32_t>{70, 90}));
  EXPECT_EQ(routingEntriesOf(manager, 8), 2u);

  // Tile 9 answers again with its incident moved: tile 7's closure still counts in tile 8.
  manager.publishIncidentTile(9, buildIncidentTile(9, {incident(91, 1, {{9, 2, 0}})}));
  EXPECT_EQ(incidentIdsOn(manager, shared), std::vector<int32_t>{70});
  std::vector<CustomRoutingItem> items;
  ASSERT_TRUE(manager.getIncidentsOnSegment(shared, items));
  EXPECT_EQ(items[0].delayFactor, -1.0);

  // Tile 7 answers with no incident: its table empties and its entries go everywhere.
  manager.publishIncidentTile(7, buildIncidentTile(7, {}));
  ASSERT_NE(manager.getIncidentTile(7), nullptr);
  EXPECT_TRUE(manager.getIncidentTile(7)->empty());
  EXPECT_EQ(routingEntriesOf(manager, 7), 0u);
  EXPECT_EQ(routingEntriesOf(manager, 8), 0u);
  EXPECT_EQ(routingEntriesOf(manager, 9), 1u);

  // Evicting tile 9 drops its table and its entries.
  manager.evictIncidentTile(9);
  EXPECT_EQ(manager.getIncidentTile(9), nullptr);
  EXPECT_EQ(routingEntriesOf(manager, 9), 0u);
  Incident found;
  EXPECT_FALSE(manager.getIncidentById(91, found));
}

TEST_F(IncidentStoreTest, IncidentsOnASegmentAreListedOnceInAscendingId) {
  // Incident 30 lists tile 5 index 3 direction 1 twice; incident 10 once; incident 20 lies on
  // the other direction.
  manager.publishIncidentTile(
      5, buildIncidentTile(5, {incident(30, 1, {{5, 3, 1}, {5, 3, 1}}),
                               incident(10, 0, {{5, 3, 1}}), incident(20, 1, {{5, 3, 0}})}));
  // 5 << 13 | 7 is tile 5, key 7: index 3, direction 1.
  EXPECT_EQ(segmentId(5, 3, 1), 5 << 13 | 7);
  std::vector<CustomRoutingItem> items{{4.0, 99}};
  ASSERT_TRUE(manager.getIncidentsOnSegment(5 << 13 | 7, items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].incidentId, 99);  // appended to, not replaced
  EXPECT_EQ(items[1].incidentId, 10);
  EXPECT_EQ(items[1].delayFactor, -1.0);
  EXPECT_EQ(items[2].incidentId, 30);
  EXPECT_NEAR(items[2].delayFactor, 10.8333, 1e-4);

  for (const int32_t id : {-1, INT_MIN, INT_MIN | 7, segmentId(6, 3, 1)}) {
    std::vector<CustomRoutingItem> none;
    EXPECT_FALSE(manager.getIncidentsOnSegment(id, none)) << id;
    EXPECT_TRUE(none.empty()) << id;
  }
}

TEST_F(IncidentStoreTest, LookupsHandOutCopiesAndNothingWhileIncidentsAreOff) {
  Incident roadWorks = incident(42, 1, {{12, 4, 0}});
  roadWorks.description = "Road works";
  manager.publishIncidentTile(12, buildIncidentTile(12, {roadWorks}));

  Incident found;
  ASSERT_TRUE(manager.getIncidentById(42, found));
  EXPECT_EQ(found.description, "Road works");
  EXPECT_EQ(found.tileId, 12);
  const std::shared_ptr<IncidentTable> copy = manager.getIncidentTile(12);
  ASSERT_NE(copy, nullptr);
  copy->erase(42);
  EXPECT_EQ(manager.getIncidentTile(12)->size(), 1u);

  manager.setRoutingMode(2);  // flow only
  EXPECT_EQ(manager.getIncidentTile(12), nullptr);
  EXPECT_FALSE(manager.getIncidentById(42, found));
  EXPECT_TRUE(incidentIdsOn(manager, segmentId(12, 4, 0)).empty());
  EXPECT_EQ(routingEntriesOf(manager, 12), 0u);
}

TEST_F(IncidentStoreTest, CustomIncidentsJoinTheLookupsBehindDownloadedOnes) {
  Incident downloaded = incident(42, 1, {{12, 4, 0}});
  downloaded.description = "downloaded";
  manager.publishIncidentTile(12, buildIncidentTile(12, {downloaded}));
  CustomTrafficContent custom;
  Incident sameId = incident(42, 0, {});
  sameId.description = "custom";
  Incident ownId = incident(43, 0, {});
  ownId.description = "custom only";
  custom.incidents[12] = {sameId, ownId};
  custom.incidents[13] = {incident(44, 0, {})};
  custom.segmentIncidents[12][8] = {{-1.0, 43}};
  manager.replaceCustomTraffic(custom);

  // Custom incidents count only while custom traffic is on.
  Incident found;
  EXPECT_FALSE(manager.getIncidentById(44, found));
  EXPECT_EQ(manager.getIncidentTile(13), nullptr);
  manager.setCustomTraffic(1);

  ASSERT_TRUE(manager.getIncidentById(42, found));
  EXPECT_EQ(found.description, "downloaded");
  ASSERT_TRUE(manager.getIncidentById(43, found));
  EXPECT_EQ(found.description, "custom only");
  const std::shared_ptr<IncidentTable> tile12 = manager.getIncidentTile(12);
  ASSERT_NE(tile12, nullptr);
  EXPECT_EQ(tile12->size(), 2u);
  EXPECT_EQ(tile12->at(42).description, "downloaded");
  ASSERT_NE(manager.getIncidentTile(13), nullptr);
  EXPECT_EQ(manager.getIncidentTile(13)->size(), 1u);

  // Index 4, direction 0 is key 8: the downloaded incident first, then the custom items.
  EXPECT_EQ(incidentIdsOn(manager, segmentId(12, 4, 0)), (std::vector<int32_t>{42, 43}));
  IncidentRoutingTiles routing;
  CustomSegmentIncidents segmentIncidents;
  manager.copyRoutingTraffic(routing, segmentIncidents);
  EXPECT_EQ(routing.size(), 1u);
  ASSERT_EQ(segmentIncidents[12][8].size(), 1u);
  EXPECT_EQ(segmentIncidents[12][8][0].incidentId, 43);
}

}  // namespace
