// Route item matching over hand-built routes and candidates: navigation candidates against
// free-drive ones with the corridor, off-road legs, matched positions placed on their piece,
// the backwards test, the lag rematch and tunnel entries.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "tests/shared/vxcc/positioning/matching/HandBuiltRoads.h"
#include "tests/shared/vxcc/positioning/matching/MatcherLog.h"

namespace {

using hand_built::eastward;
using hand_built::fixAt;
using hand_built::kTile;
using hand_built::MatcherParts;
using hand_built::offset;
using hand_built::road;

// Copies the fix into the GpsPosition base of a fresh MatchedPosition and leaves the other fields
// at their defaults, so the matcher is handed a previous match at exactly the fix's point.
MatchedPosition lastAt(const GpsPosition& fix) {
  MatchedPosition last;
  static_cast<GpsPosition&>(last) = fix;
  return last;
}

// The item lies on the segment's tile, and its id is segmentIndex shifted left one bit with the
// low bit set (segment 1 gives 3). It copies the segment's points, so the item's geometry is
// exactly the road's.
std::shared_ptr<RouteItem> itemOn(const SegmentForMatching& segment, uint32_t index) {
  auto item = std::make_shared<RouteItem>(segment.tileId, segment.segmentIndex << 1 | 1);
  item->points = segment.points;
  item->index = index;
  return item;
}

// Tile and id are both -1, so the item names no segment, and only its points can place a position
// on it.
std::shared_ptr<RouteItem> offRoadLeg(std::vector<MercatorPosition> points, uint32_t index) {
  auto item = std::make_shared<RouteItem>(-1, -1);
  item->points = std::move(points);
  item->index = index;
  return item;
}

// A car route of the given items; its polyline is their points.
std::shared_ptr<CRoute> routeOf(const std::vector<std::shared_ptr<RouteItem>>& items) {
  // The polyline is flattened into x, y pairs in item order. Two items of two points each give
  // eight values, and a point shared by neighbouring items appears twice.
  auto route = std::make_shared<CRoute>(0, "");
  route->input.routeProfile.profile = 0;
  for (const auto& item : items) {
    route->items.push_back(item);
    for (const MercatorPosition& point : item->points) {
      route->mercatorPoints.push_back(point.x);
      route->mercatorPoints.push_back(point.y);
    }
  }
  return route;
}

// The fix at (150, 5) lies 5 units south of road 1 (x 100 to 200) and 50 along from road 0's end.
// It matches road 1, the follower's item is the second one, and the miss count stays at zero.
TEST(RouteItemMatchTest, ThePositionMatchesTheItemOfItsSegment) {
  MatcherParts parts;
  const std::vector<SegmentForMatching> roads = {eastward(0, 0, 0, 1, 2),
                                                 eastward(1, 100, 0, 2, 3)};
  const auto route = routeOf({itemOn(roads[0], 0), itemOn(roads[1], 1)});
  parts.follower.takeRoute(route);
  const GpsPosition fix = fixAt(offset(150, 5), 90.0);
  parts.load(roads, fix);
  ASSERT_EQ(parts.matcher.matchRouteItem(lastAt(fix), fix, 10.0, false), 1);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 1);
  EXPECT_EQ(parts.follower.matchedRouteItem(), route->items[1]);
  EXPECT_EQ(parts.follower.routeMissCount(), 0);
}

TEST(RouteItemMatchTest, AFreeRoadBeyondTheCorridorEndsTheRouteMatch) {
  struct Case {
    const char* what;
    int32_t routeRoadAway;
    int16_t routeRoadType;
    uint8_t freeRoadLevel;
    bool relaxed;
    int matched;
  };
  // The fix lies on the free road; at 10 m/s the corridor is 45, on road types 9 and 10 65.
  const Case cases[] = {
      {"route road 100 away", 100, 0, 1, false, 0},
      {"relaxed: no free road weighed", 100, 0, 1, true, 1},
      {"route road 120 away is still one", 120, 0, 1, true, 1},
      {"route road 160 away is none", 160, 0, 1, true, 0},
      {"route road 50 away: the free road wins by its corridor", 50, 5, 1, false, 0},
      {"inside the wider corridor of type 9", 50, 9, 1, false, 1},
      {"beyond the wider corridor", 80, 9, 1, false, 0},
      {"free road of level 4 beside type 9", 80, 9, 4, false, 1},
  };
  // Each case builds fresh parts, so the miss count and the matched segment start anew and no case
  // leans on the one before it.
  for (const Case& c : cases) {
    MatcherParts parts;
    // World y grows southward, so the route road lies routeRoadAway units south of the free road
    // that the fix at (50, 0) sits on.
    SegmentForMatching onRoute = eastward(0, 0, c.routeRoadAway, 1, 2);
    onRoute.roadType = c.routeRoadType;
    SegmentForMatching free = eastward(1, 0, 0, 3, 4);
    free.roadLevel = c.freeRoadLevel;
    parts.follower.takeRoute(routeOf({itemOn(onRoute, 0)}));
    const GpsPosition fix = fixAt(offset(50, 0), 90.0);
    parts.load({onRoute, free}, fix);
    EXPECT_EQ(parts.matcher.matchRouteItem(lastAt(fix), fix, 10.0, c.relaxed), c.matched) << c.what;
    // A failed route match counts one miss and resets the matched segment index to -1. A success
    // leaves the count at zero.
    EXPECT_EQ(parts.follower.routeMissCount(), 1 - c.matched) << c.what;
    if (c.matched == 1) {
      EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 0) << c.what;
    } else {
      EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, -1) << c.what;
    }
  }
}

class OffRoadLegTest : public ::testing::Test {
 protected:
  // The log must be running before any matching, so that the lines written by the test's match are
  // captured in the folder.
  void SetUp() override {
    // The matched-on-route line is written: after an off-road match it has no piece to read.
    ASSERT_TRUE(log.start());
    parts.follower.takeRoute(route);
  }

  MatcherLog log;
  MatcherParts parts;
  SegmentForMatching street = eastward(0, 0, 0, 1, 2);
  // The route starts off the road network, 300 units south of the street, then takes it.
  std::shared_ptr<CRoute> route =
      routeOf({offRoadLeg({offset(0, 300), offset(100, 300)}, 0), itemOn(street, 1)});
};

// The fix at (50, 290) is 10 units from the leg at y 300 and 290 from the street at y 0, so the
// leg wins. The leg has no segment, so the matcher's segment index stays -1 and the log line
// reports -1 for the route segment.
TEST_F(OffRoadLegTest, ALegNearerThanEveryCandidateIsMatched) {
  const GpsPosition fix = fixAt(offset(50, 290), 90.0);
  parts.load({street}, fix);
  ASSERT_EQ(parts.matcher.matchRouteItem(lastAt(fix), fix, 10.0, false), 1);
  EXPECT_EQ(parts.follower.matchedRouteItem(), route->items[0]);
  EXPECT_TRUE(parts.follower.matchedSegment().forward);
  EXPECT_EQ(parts.follower.matchedSegment().headingDifference, 180.0);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, -1);
  const std::string written = log.text();
  EXPECT_NE(written.find("We are offroad"), std::string::npos);
  EXPECT_NE(written.find("Matched segment on route is -1, point 0, direction 0"),
            std::string::npos);
  // Without a matched segment the position cannot be placed on one.
  MatchedPosition placed;
  EXPECT_FALSE(parts.matcher.computePositioning(fix, 0, placed));
}

// The fix is 20 units from the street and 280 from the leg, so the street's item is matched and
// road 0 becomes the matcher's segment.
TEST_F(OffRoadLegTest, TheLegLosesToANearerRouteItem) {
  const GpsPosition fix = fixAt(offset(50, 20), 90.0);
  parts.load({street}, fix);
  ASSERT_EQ(parts.matcher.matchRouteItem(lastAt(fix), fix, 10.0, false), 1);
  EXPECT_EQ(parts.follower.matchedRouteItem(), route->items[1]);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 0);
}

class MatchedPositionTest : public ::testing::Test {
 protected:
  // Matches without a route (the first argument is null), so every computePositioning in these
  // tests starts with road 0 as the matched segment.
  void SetUp() override {
    const GpsPosition fix = fixAt(offset(50, 5), 90.0);
    parts.load(roads, fix);
    ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(fix), fix), 1);
    ASSERT_EQ(parts.matcher.matchedSegment.segmentIndex, 0);
  }

  MatcherParts parts;
  std::vector<SegmentForMatching> roads = {
      eastward(0, 0, 0, 1, 2), eastward(1, 100, 0, 2, 3),
      // Eastward, then a piece of 4 units (about 3.5 m) turning north.
      road(2, {offset(200, 0), offset(300, 0), offset(300, -4)}, 3, 4)};
};

TEST_F(MatchedPositionTest, TheRawPositionIsSnappedOntoTheMatchedPiece) {
  struct Case {
    const char* what;
    MercatorPosition raw;
    MercatorPosition placed;
  };
  const Case cases[] = {
      {"beside the piece", offset(40, 12), offset(40, 0)},
      {"beyond its end", offset(130, 10), offset(100, 0)},
      {"before its start", offset(-20, -10), offset(0, 0)},
  };
  // The raw point is projected onto road 0 and clamped to its ends. For example x 130 lands on the
  // end at 100, and x -20 lands on 0, both within one world unit.
  for (const Case& c : cases) {
    GpsPosition raw = fixAt(c.raw, 80.0);
    raw.accuracy = 7.0;
    MatchedPosition placed;
    placed.thirdId = 42;
    ASSERT_TRUE(parts.matcher.computePositioning(raw, 0, placed)) << c.what;
    EXPECT_NEAR(placed.x, c.placed.x, 1) << c.what;
    EXPECT_NEAR(placed.y, c.placed.y, 1) << c.what;
    // The course is the piece's bearing of 90, not the raw fix's 80, while accuracy comes from the
    // raw fix and thirdId from the preset record.
    EXPECT_DOUBLE_EQ(placed.course, 90.0) << c.what;
    EXPECT_EQ(placed.segmentIndex, 0);
    EXPECT_EQ(placed.tileId, kTile);
    EXPECT_EQ(placed.forward, 1);
    EXPECT_TRUE(placed.advanced);
    EXPECT_EQ(placed.accuracy, 7.0);
    EXPECT_EQ(placed.thirdId, 42);
  }
}

TEST_F(MatchedPositionTest, CourseComesFromTheRouteStartOrTheHistoryOnShortPieces) {
  // Starting navigation: the bearing of the route's first piece, here northward.
  parts.follower.takeRoute(routeOf({itemOn(road(5, {offset(0, 0), offset(0, -100)}, 8, 9), 0)}));
  MatchedPosition placed;
  ASSERT_TRUE(parts.matcher.computePositioning(fixAt(offset(40, 0), 90.0), 4, placed));
  EXPECT_DOUBLE_EQ(placed.course, 0.0);

  // On a piece shorter than 5 m the newest remembered course stays.
  MatchedPosition remembered;
  remembered.course = 33.0;
  parts.matcher.matchHistory.push_back(remembered);
  const GpsPosition onShortPiece = fixAt(offset(301, -2), 0.0);
  parts.refresh(onShortPiece);
  ASSERT_EQ(parts.matcher.matchSegment(nullptr, lastAt(onShortPiece), onShortPiece), 1);
  ASSERT_EQ(parts.matcher.matchedSegment.pointIndex, 1);
  ASSERT_TRUE(parts.matcher.computePositioning(onShortPiece, 0, placed));
  EXPECT_DOUBLE_EQ(placed.course, 33.0);
}

TEST_F(MatchedPositionTest, InATunnelTheTunnelSegmentPlacesThePosition) {
  // The tunnel's segment is road 1 while the matcher still holds road 0, and the fix 30 units
  // south of x 150 is placed at (150, 0) on road 1.
  parts.tunnel.currentSegment = roads[1];
  parts.tunnel.currentSegment.pointIndex = 0;
  parts.tunnel.currentSegment.heading = 90.0;
  MatchedPosition placed;
  ASSERT_TRUE(parts.matcher.computePositioning(fixAt(offset(150, 30), 90.0), 3, placed));
  EXPECT_EQ(placed.segmentIndex, 1);
  EXPECT_NEAR(placed.x, offset(150, 0).x, 1);
  EXPECT_NEAR(placed.y, offset(150, 0).y, 1);
}

TEST(MovingBackwardsTest, AMatchBehindTheLastOneWhileTheFixPointsAheadIsBackwards) {
  MatcherParts parts;
  const GpsPosition raw = fixAt(offset(50, 0), 90.0);
  MatchedPosition matched;
  static_cast<GpsPosition&>(matched) = fixAt(offset(40, 0), 90.0);
  // With an empty history there is nothing to be behind, so the answer is false.
  EXPECT_FALSE(parts.matcher.isMovingBackwards(raw, matched));
  MatchedPosition newest;
  static_cast<GpsPosition&>(newest) = fixAt(offset(60, 0), 90.0);
  parts.matcher.matchHistory.push_back(newest);
  // The newest match is at x 60 and the candidate at 40 lies behind it, while the fix still heads
  // east: backwards.
  EXPECT_TRUE(parts.matcher.isMovingBackwards(raw, matched));
  // The fix itself turned around: no jump backwards.
  EXPECT_FALSE(parts.matcher.isMovingBackwards(fixAt(offset(50, 0), 270.0), matched));
  // A candidate at x 80 is ahead of the newest match at 60, so it is not backwards.
  static_cast<GpsPosition&>(matched) = fixAt(offset(80, 0), 90.0);
  EXPECT_FALSE(parts.matcher.isMovingBackwards(raw, matched));
}

TEST(LagCorrectionTest, TheCorrectedPositionTakesTheBufferedSegmentOfItsItem) {
  MatcherParts parts;
  const std::vector<SegmentForMatching> roads = {eastward(0, 0, 0, 1, 2), eastward(1, 100, 0, 2, 3),
                                                 eastward(2, 200, 0, 3, 4)};
  const auto route = routeOf({itemOn(roads[0], 0), itemOn(roads[1], 1), itemOn(roads[2], 2)});
  parts.follower.takeRoute(route);
  // The fix is at x 90 on road 0, 10 units before the item's end.
  const GpsPosition fix = fixAt(offset(90, 0), 90.0);
  parts.load(roads, fix);
  ASSERT_EQ(parts.matcher.matchRouteItem(lastAt(fix), fix, 10.0, false), 1);
  MatchedPosition matched;
  ASSERT_TRUE(parts.matcher.computePositioning(fix, 0, matched));
  ASSERT_EQ(matched.routeItem, route->items[0]);
  // 22.5 m at 10 m/s along the route; the item the walk ends in names the segment.
  parts.matcher.matchedSegment = roads[2];
  parts.matcher.applyLagCorrection(matched, 10.0);
  EXPECT_EQ(matched.routeItem, route->items[0]);
  EXPECT_EQ(matched.segmentIndex, 0);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 0);
  EXPECT_GT(matched.x, fix.x + 20);

  // An item whose segment is not buffered leaves the position and the segment as they are.
  parts.load({roads[1], roads[2]}, fix);
  parts.matcher.matchedSegment = roads[2];
  MatchedPosition unmoved;
  static_cast<GpsPosition&>(unmoved) = fix;
  unmoved.advanced = true;
  unmoved.routeItem = route->items[0];
  parts.matcher.applyLagCorrection(unmoved, 10.0);
  EXPECT_EQ(unmoved.routeItem, route->items[0]);
  EXPECT_EQ(unmoved.x, fix.x);
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 2);
}

class TunnelEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tunnelRoad.inTunnel = true;
    parts.tunnel.currentSegment = street;
    parts.tunnel.currentSegment.forward = true;
  }
  MatcherParts parts;
  SegmentForMatching street = eastward(0, 0, 0, 1, 2);
  SegmentForMatching tunnelRoad = eastward(1, 100, 0, 2, 3);
  // The fix stands 5 units before the street's end, where the tunnel road begins at the shared
  // node 2, with speed 3.6.
  GpsPosition fix = fixAt(offset(95, 0), 90.0, 3.6);
};

TEST_F(TunnelEntryTest, InFreeDriveATunnelStartingAtTheSegmentsEndIsEntered) {
  // No route is taken here, so the entry is decided in free drive from the buffered candidates.
  parts.load({street, tunnelRoad}, fix);
  parts.matcher.handleTunnelEntry(fix);
  EXPECT_TRUE(parts.tunnel.tunnelActive);
  EXPECT_EQ(parts.tunnel.currentSegment.segmentIndex, 1);
  // Entering the tunnel moves only the tunnel positioner onto road 1. The matcher keeps the street
  // as its matched segment.
  EXPECT_EQ(parts.matcher.matchedSegment.segmentIndex, 0);
}

TEST_F(TunnelEntryTest, InFreeDriveWithoutSuchATunnelItIsLeft) {
  tunnelRoad.inTunnel = false;
  parts.load({street, tunnelRoad}, fix);
  parts.matcher.handleTunnelEntry(fix);
  EXPECT_FALSE(parts.tunnel.tunnelActive);
  // When no tunnel road follows, the tunnel positioner's segment is reset to index -1.
  EXPECT_EQ(parts.tunnel.currentSegment.segmentIndex, -1);
}

TEST_F(TunnelEntryTest, OnTheRouteTheTunnelItemAfterTheMatchedOneIsEntered) {
  const auto route = routeOf({itemOn(street, 0), itemOn(tunnelRoad, 1)});
  // The next item is marked with attributeFlag5, and that mark alone makes the route branch enter
  // its tunnel.
  route->items[1]->attributeFlag5 = 1;
  parts.follower.takeRoute(route);
  parts.load({street, tunnelRoad}, fix);
  parts.matcher.handleTunnelEntry(fix);
  EXPECT_EQ(parts.follower.matchedRouteItem(), route->items[0]);
  EXPECT_TRUE(parts.tunnel.tunnelActive);
  EXPECT_EQ(parts.tunnel.currentSegment.segmentIndex, 1);

  // No tunnel item next: the tunnel is left.
  route->items[1]->attributeFlag5 = 0;
  // The tunnel is left and its segment restored to the street, so the second call starts like the
  // first and differs only in the cleared flag.
  parts.tunnel.exitTunnel();
  parts.tunnel.currentSegment = street;
  parts.matcher.handleTunnelEntry(fix);
  EXPECT_FALSE(parts.tunnel.tunnelActive);
}

}  // namespace
