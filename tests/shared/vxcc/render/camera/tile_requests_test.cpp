#include "shared/vxcc/render/camera/TileRequests.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

std::array<int32_t, 4> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {x0, y0, x1, y1};
}

MercatorBox query(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  MercatorBox q;
  q.minX = x0;
  q.minY = y0;
  q.maxX = x1;
  q.maxY = y1;
  return q;
}

TEST(TileRequestsTest, SelectionKeepsTilesMeetingTheBoxEdgesIncluded) {
  std::vector<TileQueryResult> results(1);
  TileGroup& roads = results[0].roads;
  roads.append(1, box(0, 0, 10, 10), 1);        // touches the left edge
  roads.append(2, box(100, 100, 110, 110), 2);  // touches the top right corner
  roads.append(3, box(101, 50, 120, 60), 3);    // right of the box
  roads.append(4, box(50, -20, 60, -1), 4);     // above the box
  roads.append(5, box(40, 40, 60, 60), 5);      // inside
  TileGroup out(kTileKindRoads);
  selectTilesInBox(results, 0, query(10, 0, 100, 100), kTileKindRoads, out);
  EXPECT_EQ(out.ids, (std::vector<int32_t>{1, 2, 5}));
  EXPECT_EQ(out.bytes, (std::vector<uint8_t>{1, 2, 5}));
  // Other kinds and slots past the list select nothing.
  selectTilesInBox(results, 0, query(10, 0, 100, 100), kTileKindShapes, out);
  selectTilesInBox(results, 1, query(10, 0, 100, 100), kTileKindRoads, out);
  EXPECT_EQ(out.size(), 3u);
}

TEST(TileRequestsTest, RequestsOrderByUrgencyPriorityDistanceThenKey) {
  TileRequestSet set;
  EXPECT_TRUE(set.insert({(7u << 2) | 1, 0x03, 10}));
  EXPECT_TRUE(set.insert({(7u << 2) | 0, 0x03, 10}));
  EXPECT_TRUE(set.insert({(9u << 2) | 2, 0x01, 500}));
  EXPECT_TRUE(set.insert({(3u << 2) | 1, 0x83, 900}));
  EXPECT_TRUE(set.insert({(4u << 2) | 1, 0x23, 5}));  // bit 5 is not a priority bit
  // A key already present is the same request, whatever its byte and distance.
  EXPECT_FALSE(set.insert({(7u << 2) | 1, 0x80, 0}));
  std::vector<uint32_t> keys;
  for (const TileRequest& request : set.ordered()) {
    keys.push_back(request.key);
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{(3u << 2) | 1, (9u << 2) | 2, (4u << 2) | 1, (7u << 2) | 0,
                                         (7u << 2) | 1}));
}

TEST(TileRequestsTest, QueueAsksAvailabilityAndIssueReportsKeysInOrder) {
  VXViewState view;
  view.centerX = 100.9;
  view.centerY = 100.9;
  TileGroup roads(kTileKindRoads);
  TileGroup shapes(kTileKindShapes);
  TileGroup places(kTileKindPlaces);
  roads.append(8, box(100, 100, 100, 100), 0);
  roads.append(9, box(0, 0, 0, 0), 0);
  shapes.append(8, box(-3, -3, 0, 0), 0);
  places.append(8, box(100, 100, 106, 108), 0);

  std::vector<uint32_t> asked;
  std::vector<uint32_t> layers;
  std::vector<uint32_t> updated;
  TileRequestSelector selector;
  selector.callbacks.tileNeedsUpdate = [&](uint32_t key, const VXViewState&, int) {
    asked.push_back(key);
    return key == ((9u << 2) | 1) ? 0 : 1;
  };
  selector.callbacks.onLayersUpdate = [&](const std::vector<uint32_t>& keys, const VXViewState&) {
    layers = keys;
  };
  selector.callbacks.onTileUpdated = [&](const std::vector<uint32_t>& keys, const VXViewState&,
                                         int mode) {
    updated = keys;
    return mode + 40;
  };

  TileRequestSet set;
  queueTileRequests(selector, view, roads, shapes, places, set, 0);
  EXPECT_EQ(asked,
            (std::vector<uint32_t>{(8u << 2) | 1, (9u << 2) | 1, (8u << 2) | 2, (8u << 2) | 0}));
  ASSERT_EQ(selector.requests.size(), 3u);
  // The centre truncates to (100, 100): the road tile sits on it, the places tile 5 away.
  EXPECT_EQ(selector.requests[0].distance, 0u);
  EXPECT_EQ(selector.requests[2].distance, 5u);
  EXPECT_EQ(issueTileRequests(selector, view, set, 2), 42);
  EXPECT_EQ(layers, (std::vector<uint32_t>{(8u << 2) | 1, (8u << 2) | 0, (8u << 2) | 2}));
  EXPECT_EQ(updated, layers);

  // Mode 1 keeps the pending requests; any other mode starts afresh.
  queueTileRequests(selector, view, roads, TileGroup(kTileKindShapes), TileGroup(kTileKindPlaces),
                    set, 1);
  EXPECT_EQ(selector.requests.size(), 4u);
  queueTileRequests(selector, view, roads, TileGroup(kTileKindShapes), TileGroup(kTileKindPlaces),
                    set, 0);
  EXPECT_EQ(selector.requests.size(), 1u);
  EXPECT_EQ(set.size(), 3u);
}

TEST(TileRequestsTest, DistanceTruncatesTheBoxCentreTowardZero) {
  EXPECT_EQ(tileDistance(box(-3, -3, 0, 0), 0, 0), 1u);  // centre (-1, -1)
  EXPECT_EQ(tileDistance(box(0, 0, 6, 8), 0, 0), 5u);
  // Boxes at the far end of the int range neither overflow nor wrap.
  EXPECT_NEAR(
      static_cast<double>(tileDistance(box(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), 0, 0)),
      std::sqrt(2.0) * INT32_MAX, 1024.0);
}

}  // namespace
