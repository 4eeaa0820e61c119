/*
 * Tests RouteFollower on the hand-drawn straight routes of hand_route. They cover counting route
 * misses against the tuned limit, finding the route item that matches a road segment, moving a
 * position ahead by the GPS lag, via point events, the route state built by advance, and
 * acknowledging the destination. A final test feeds the follower malformed routes and expects
 * every call to return. Most tests share the fixture's single follower, so the per-case fields are
 * set again before each use. SetUp records callbacks and resets the current advice; TearDown
 * clears both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "tests/shared/vxcc/positioning/following/CurrentAdvice.h"
#include "tests/shared/vxcc/positioning/following/FollowingCalls.h"
#include "tests/shared/vxcc/positioning/following/HandRoute.h"

namespace {

using hand_route::kItemDegrees;
using hand_route::kLatitude;
using hand_route::kStartLongitude;

using following_calls::calls;

class RouteFollowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    following_calls::record();
    current_advice::reset();
  }
  void TearDown() override {
    VXCallbackRegistry::instance().clearAll();
    current_advice::reset();
  }

  // The final advice, `metres` ahead, belonging to the route item at `itemIndex` and first
  // announced 300 m before its maneuver.
  static std::shared_ptr<TsAdvice> adviceAhead(int32_t metres, int32_t itemIndex) {
    // Builds on current_advice::ahead, then marks the advice as the last one, with a far distance
    // of 300 m and 30 s to the destination.
    auto advice = current_advice::ahead(metres, itemIndex);
    advice->info.timeToDestination = 30;
    advice->info.farDistance = 300;
    advice->info.isLast = true;
    return advice;
  }

  // Mirrors route item `item` as the matcher would see it: same tile, the item's index as segment
  // index, the same points, starting at point 0.
  SegmentForMatching segmentOf(const CRoute& route, std::size_t item) {
    SegmentForMatching segment;
    segment.tileId = hand_route::kTile;
    segment.segmentIndex = static_cast<int32_t>(item);
    segment.points = route.items[item]->points;
    segment.pointIndex = 0;
    return segment;
  }

  VisualAdviceCache cache;
  RouteFollower follower{cache, nullptr};
};

TEST_F(RouteFollowingTest, MissesLeaveTheRouteAtTheTunedLimitWhateverCameBetween) {
  const struct {
    int32_t kind;
    int32_t missesToLeave;
  } cases[] = {{1, 3}, {2, 2}, {0, 6}};
  for (const auto& c : cases) {
    // A fresh follower per case keeps miss counts and tuning from carrying over between kinds.
    VisualAdviceCache files;
    RouteFollower f(files, nullptr);
    f.takeRoute(hand_route::straight(7, 4));
    f.setGpsTuningParameters(c.kind, 0, 0.0, 0);
    // Counts missesToLeave − 1 misses, none of which may leave the route.
    for (int32_t miss = 1; miss < c.missesToLeave; ++miss) {
      f.countRouteMiss(false);
      // A match between misses resets nothing.
      f.setMatchedRouteItem(f.route()->items[0], SegmentForMatching());
      EXPECT_FALSE(f.routeLeft) << c.kind << " miss " << miss;
    }
    f.countRouteMiss(false);
    EXPECT_TRUE(f.routeLeft) << c.kind;
    EXPECT_EQ(f.lastLeftRouteId(), 7);
    // Leaving the route resets the miss count to zero and records the id of the route that was
    // left.
    EXPECT_EQ(f.routeMissCount(), 0);
    // Counting starts again from 1.
    f.routeLeft = false;
    f.countRouteMiss(false);
    EXPECT_EQ(f.routeMissCount(), 1);
    EXPECT_FALSE(f.routeLeft);
  }
  // A forced miss leaves at once; while seeking the route nothing counts.
  follower.takeRoute(hand_route::straight(8, 2));
  // While seekRoute is set, even a forced miss must leave routeLeft false.
  follower.seekRoute = true;
  follower.countRouteMiss(true);
  EXPECT_FALSE(follower.routeLeft);
  follower.seekRoute = false;
  follower.countRouteMiss(true);
  EXPECT_TRUE(follower.routeLeft);
  EXPECT_EQ(follower.routeLeftCount(), 1);
}

TEST_F(RouteFollowingTest, TuningKindThreeRefusesABaseThatIsNotFinite) {
  // Kind 3 takes its base (30), factor (2) and miss limit (5) from the arguments.
  follower.setGpsTuningParameters(3, 2, 30.0, 5);
  EXPECT_EQ(follower.lagBase(), 30.0);
  EXPECT_EQ(follower.lagFactor(), 2.0);
  EXPECT_EQ(follower.routeMissLimit(), 5);
  for (double base : {NAN, INFINITY, -INFINITY}) {
    // A base that is NaN or ±infinity rejects the whole call, so the miss limit of 9 is not taken
    // either.
    follower.setGpsTuningParameters(3, 1, base, 9);
    EXPECT_EQ(follower.lagBase(), 30.0);
    EXPECT_EQ(follower.routeMissLimit(), 5);
  }
  // An unknown kind such as 7 must leave the previous miss limit in place.
  follower.setGpsTuningParameters(7, 1, 1.0, 1);
  EXPECT_EQ(follower.routeMissLimit(), 5);
}

TEST_F(RouteFollowingTest, TheRouteItemOfASegmentAgreesWithTheCourse) {
  const auto route = hand_route::straight(9, 4);
  follower.takeRoute(route);
  // Halfway along item 2, heading east along the route.
  GpsPosition east = hand_route::onRoute(*route, kStartLongitude + 2.5 * kItemDegrees, 2);
  GpsPosition west = east;
  // A course of 270° heads west, against the route's direction of travel.
  west.course = 270.0;
  SegmentForMatching elsewhere = segmentOf(*route, 2);
  // Tile 5 is not the route's tile 100.
  elsewhere.tileId = 5;
  const struct {
    const char* what;
    const GpsPosition* position;
    SegmentForMatching segment;
    bool relaxed;
    bool pedestrian;
    int32_t currentItem;
    bool searchAll;
    int32_t expected;
  } cases[] = {
      {"along", &east, segmentOf(*route, 2), false, false, 0, false, 2},
      {"against", &west, segmentOf(*route, 2), false, false, 0, false, -1},
      {"against, relaxed", &west, segmentOf(*route, 2), true, false, 0, false, 2},
      {"against, pedestrian", &west, segmentOf(*route, 2), false, true, 0, false, 2},
      {"behind the current item", &east, segmentOf(*route, 1), false, false, 2, false, -1},
      {"behind, all searched", &east, segmentOf(*route, 1), false, false, 2, true, 1},
      {"another tile", &east, elsewhere, true, false, 0, false, -1},
  };
  for (const auto& c : cases) {
    // Set on each case because the follower is shared and findRouteItem reads these fields.
    follower.pedestrianRoute = c.pedestrian;
    follower.currentItemIndex = c.currentItem;
    const auto item = follower.findRouteItem(*c.position, c.segment, c.relaxed, c.searchAll);
    // −1 stands for no item found.
    EXPECT_EQ(item ? static_cast<int32_t>(item->index) : -1, c.expected) << c.what;
  }
}

TEST_F(RouteFollowingTest, TheLagMovesThePositionAheadAlongTheRoute) {
  const auto route = hand_route::straight(10, 6);
  const struct {
    int32_t kind;
    double base;
    double speed;
    double metres;
    std::size_t item;
  } cases[] = {{1, 0.0, 20.0, 32.5, 0},
               {1, 0.0, 10.0, 22.5, 0},
               {0, 0.0, 10.0, 42.0 * 10.0 / 18.0, 0},
               {0, 0.0, 20.0, 63.0, 0},
               // Across two items' ends, each piece counted once.
               {3, 120.0, 10.0, 120.0, 1}};
  for (const auto& c : cases) {
    // Taken again on each case, and the tuning set after it, so the earlier cases leave nothing
    // behind.
    follower.takeRoute(route);
    follower.setGpsTuningParameters(c.kind, 0, c.base, 0);
    // Starts 0.2 of an item into item 0, about 9.7 m along its 48.3 m.
    MatchedPosition position = hand_route::onRoute(*route, kStartLongitude + 0.2 * kItemDegrees, 0);
    follower.setMatchedRouteItem(route->items[0], SegmentForMatching());
    const GpsPosition before = position;
    follower.correctGpsLag(position, c.speed);
    // The distance moved must match the expected lag within 0.5 m.
    EXPECT_NEAR(positionDistanceMetres(before, position), c.metres, 0.5)
        << c.kind << " " << c.speed;
    EXPECT_GT(position.longitude, before.longitude);
    EXPECT_NEAR(position.course, 90.0, 1.0);
    // The piece into the next item still belongs to the item whose last point it leaves.
    EXPECT_EQ(position.routeItem, route->items[c.item]);
  }
  // A course across the route is a side street: nothing moves.
  MatchedPosition across =
      hand_route::onRoute(*route, kStartLongitude + 0.2 * kItemDegrees, 0, 180.0);
  const MatchedPosition unchanged = across;
  follower.correctGpsLag(across, 20.0);
  EXPECT_EQ(across.x, unchanged.x);
  EXPECT_EQ(across.longitude, unchanged.longitude);
}

TEST_F(RouteFollowingTest, TheLagWalkEndsAtTheRoutesLastPointAndAtTheAdvicesItem) {
  const auto route = hand_route::straight(11, 2);
  follower.takeRoute(route);
  follower.setMatchedRouteItem(route->items[1], SegmentForMatching());
  // At 1.8 items, only about 9.7 m of route is left, less than any lag at 20 m/s, so the walk must
  // stop on the last point.
  MatchedPosition nearEnd = hand_route::onRoute(*route, kStartLongitude + 1.8 * kItemDegrees, 1);
  follower.correctGpsLag(nearEnd, 20.0);
  EXPECT_NEAR(nearEnd.x, route->items[1]->points[1].x, 1);
  EXPECT_NEAR(nearEnd.y, route->items[1]->points[1].y, 1);
  EXPECT_EQ(nearEnd.routeItem, route->items[1]);

  // The advice's item stops the walk at the end of its last piece.
  const auto longer = hand_route::straight(12, 5);
  follower.takeRoute(longer);
  follower.setMatchedRouteItem(longer->items[0], SegmentForMatching());
  current_advice::set(adviceAhead(80, 0));
  // With kind 0 at 20 m/s, the walk from 0.9 items (about 43.5 m) would run 63 m to about 106.5 m,
  // past item 1's end at 96.6 m.
  follower.setGpsTuningParameters(0, 0, 0.0, 0);
  MatchedPosition position = hand_route::onRoute(*longer, kStartLongitude + 0.9 * kItemDegrees, 0);
  follower.correctGpsLag(position, 20.0);
  EXPECT_NEAR(position.x, longer->items[1]->points[1].x, 1);
  EXPECT_EQ(position.routeItem, longer->items[0]);
}

TEST_F(RouteFollowingTest, AViaPointIsEnteredReachedAndLeftOnceEach) {
  const auto route = hand_route::straight(13, 6);
  ViaPointEntry via;
  via.identifier = 42;
  via.viaState = 1;
  via.longitude = static_cast<float>(kStartLongitude + 3 * kItemDegrees);
  via.latitude = static_cast<float>(kLatitude);
  // Tile 100 in the bits from 13 up; the low part, 2 << 1 | 1, has the same form straight gives
  // item 2.
  via.segDir = hand_route::kTile << 13 | 2 << 1 | 1;
  // Truncates 144.9 to 144 m.
  via.distanceToVia = static_cast<int32_t>(3 * 48.3);
  via.timeToVia = 15;
  route->viaInfo.push_back(via);
  follower.takeRoute(route);
  // Steps from 0.5 to about 5.8 items in 0.1 steps; each position's item is the integer part of
  // `at`.
  for (double at = 0.5; at < 5.9; at += 0.1) {
    const std::size_t item = static_cast<std::size_t>(at);
    MatchedPosition position =
        hand_route::onRoute(*route, kStartLongitude + at * kItemDegrees, item);
    follower.currentItemIndex = static_cast<int32_t>(item);
    follower.checkViaPoints(position);
  }
  EXPECT_EQ(calls(), (std::vector<std::pair<std::size_t, int>>{{kViaPointAreaEnteredSlot, 42},
                                                               {kViaPointReachedSlot, 42},
                                                               {kViaPointAreaExitedSlot, 42}}));
  // After the single via has been left, the next-via index moves past it to 1.
  EXPECT_EQ(route->nextViaIndex, 1);
}

TEST_F(RouteFollowingTest, TheRouteStateShowsSignpostProgressDistanceAndTheViaPointsAhead) {
  const auto route = hand_route::straight(14, 6);
  ViaPointEntry via;
  via.identifier = 5;
  via.viaState = 1;
  via.distanceToVia = 200;
  via.timeToVia = 20;
  route->viaInfo.push_back(via);
  follower.takeRoute(route);
  // An advice on item 4, 200 m ahead, gives a signpost progress of 0.6 and makes the signpost
  // visible.
  current_advice::set(adviceAhead(200, 4));
  MatchedPosition position = hand_route::onRoute(*route, kStartLongitude + 1.5 * kItemDegrees, 1);
  VXRouteState& state = follower.routeState();
  ASSERT_TRUE(follower.advance(position, state, true, 0));
  EXPECT_TRUE(follower.advanceRan);
  EXPECT_EQ(follower.currentItemIndex, 1);
  EXPECT_DOUBLE_EQ(state.signpostProgress, 0.6);
  EXPECT_TRUE(state.signpostVisible);
  EXPECT_TRUE(state.adviceSignpost);
  EXPECT_EQ(state.countryCode, "MC");
  // Half of item 1 and the four items after it.
  EXPECT_NEAR(state.distanceToDestination, 4.5 * 48.3, 2.0);
  ASSERT_EQ(state.viaPoints.size(), 1u);
  EXPECT_EQ(state.viaPoints[0].id, 5);
  // 72 m driven of the via point's 200; no speed limit: the item's rest at 50 km/h.
  EXPECT_NEAR(state.viaPoints[0].distanceTo, 200 - 1.5 * 48.3, 2.0);

  // A replacing limit is in the road's own unit: 30 on a road of Great Britain is 30 mph.
  route->items[1]->countryCode[0] = 'G';
  route->items[1]->countryCode[1] = 'B';
  ASSERT_TRUE(follower.advance(position, state, false, 30));
  // 30 mph ≈ 13.41 m/s.
  EXPECT_NEAR(state.currentSpeedLimit, 30 * 1.6093 / 3.6, 1e-4);

  // Without an advice the record stays as it was.
  current_advice::set(nullptr);
  MatchedPosition later = hand_route::onRoute(*route, kStartLongitude + 3.5 * kItemDegrees, 3);
  // With no advice, the signpost fields keep the 0.6 from the earlier advance.
  follower.advance(later, state, false, 0);
  EXPECT_DOUBLE_EQ(state.signpostProgress, 0.6);
  later.routeItem = nullptr;
  // A position with no route item cannot be advanced.
  EXPECT_FALSE(follower.advance(later, state, false, 0));
}

TEST_F(RouteFollowingTest, TheDestinationIsReportedOnceAndItsRouteNotTakenAgain) {
  const auto route = hand_route::straight(15, 3);
  follower.takeRoute(route);
  bool changed = false;
  bool rerouted = false;
  bool freeDrive = false;
  currentAdvisor()->destinationReached = true;
  // Not before the route was advanced along.
  follower.acknowledgeRoute(1, changed, rerouted, freeDrive);
  EXPECT_TRUE(calls().empty());
  MatchedPosition position = hand_route::onRoute(*route, kStartLongitude + 2.5 * kItemDegrees, 2);
  follower.advance(position, follower.routeState(), false, 0);
  follower.acknowledgeRoute(1, changed, rerouted, freeDrive);
  EXPECT_TRUE(freeDrive);
  EXPECT_EQ(follower.route(), nullptr);
  // Dropping the route at the destination records it as the last route left.
  EXPECT_EQ(follower.lastLeftRouteId(), 15);
  follower.acknowledgeRoute(1, changed, rerouted, freeDrive);
  // The second acknowledgement finds the destination already reported and the route gone, so it
  // does not return to free drive again.
  EXPECT_FALSE(freeDrive);
  EXPECT_EQ(calls(), (std::vector<std::pair<std::size_t, int>>{{kDestinationReachedSlot, 0}}));
}

// Routes as no computation should make them: following and progress stay within them.
TEST_F(RouteFollowingTest, MalformedRoutesKeepFollowingInBounds) {
  // Builds a route of `count` items and reshapes each item with `shape`.
  const auto withItems = [](std::size_t count, auto shape) {
    auto route = hand_route::straight(20, count);
    for (auto& item : route->items) {
      shape(*item);
    }
    return route;
  };
  auto vias = hand_route::straight(21, 3);
  ViaPointEntry far;
  far.viaState = 1;
  // A segDir of −1 is the same value the off-road case gives its items; the via lies off every
  // route item.
  far.segDir = -1;
  vias->viaInfo = {far};
  auto nextViaPast = hand_route::straight(22, 3);
  nextViaPast->viaInfo = {far};
  // An index of 7 points past the single via entry; the next case uses −3.
  nextViaPast->nextViaIndex = 7;
  auto nextViaNegative = hand_route::straight(23, 3);
  nextViaNegative->viaInfo = {far};
  nextViaNegative->nextViaIndex = -3;
  const struct {
    const char* what;
    std::shared_ptr<CRoute> route;
    int32_t currentItem;
  } cases[] = {
      {"no items", hand_route::straight(24, 0), 0},
      {"items without points", withItems(3, [](RouteItem& item) { item.points.clear(); }), 0},
      {"items of one point", withItems(3, [](RouteItem& item) { item.points.resize(1); }), 1},
      {"equal points",
       withItems(3,
                 [](RouteItem& item) {
                   item.points = {item.points[0], item.points[0]};
                 }),
       0},
      {"off-road legs -1", withItems(3, [](RouteItem& item) { item.segDir = -1; }), 0},
      {"off-road legs -2", withItems(3, [](RouteItem& item) { item.segDir = -2; }), 0},
      {"10^5 items", hand_route::straight(25, 100000), 99999},
      {"via point off every item", vias, 2},
      {"next via past the end", nextViaPast, 1},
      {"next via negative", nextViaNegative, 1},
      {"current item past the list", hand_route::straight(26, 3), 50},
  };
  // Item 1000 lies beyond every route here except the 100000-item one.
  current_advice::set(adviceAhead(100, 1000));
  for (const auto& c : cases) {
    follower.takeRoute(c.route);
    follower.currentItemIndex = c.currentItem;
    const bool hasItems = !c.route->items.empty();
    // Half an item along, matched to the route's last item, or to no item when the route is empty.
    MatchedPosition position = hand_route::onRoute(*c.route, kStartLongitude + 0.5 * kItemDegrees,
                                                   hasItems ? c.route->items.size() - 1 : 0);
    SegmentForMatching segment;
    segment.tileId = hand_route::kTile;
    segment.segmentIndex = 0;
    // One point at the position, or the origin when there is no route item.
    segment.points = {position.routeItem ? MercatorPosition{position.x, position.y}
                                         : MercatorPosition{0, 0}};
    segment.pointIndex = 0;
    follower.findRouteItem(position, segment, false, true);
    follower.findRouteItem(position, segment, false, false);
    if (hasItems) {
      follower.setMatchedRouteItem(c.route->items.back(), segment);
    }
    follower.correctGpsLag(position, 30.0);
    follower.advance(position, follower.routeState(), true, 0);
    // Reset because advance may have moved the index away from the case's value.
    follower.currentItemIndex = c.currentItem;
    follower.checkViaPoints(position);
    follower.fillViaPointInfos(follower.routeState(), 1000);
    // Item and point indices one step outside the valid ranges on both sides, plus the case's own
    // current item and the one after it.
    for (int32_t item : {-1, 0, 1, c.currentItem, c.currentItem + 1}) {
      for (int32_t point : {-2, -1, 0, 1, 2}) {
        follower.getNextRoutePoint(item, point);
      }
    }
    // The case passes when every call above has returned; SUCCEED only names the case.
    SUCCEED() << c.what;
  }
}

}  // namespace
