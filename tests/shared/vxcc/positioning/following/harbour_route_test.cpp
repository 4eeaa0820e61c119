/*
 * Replays a recorded harbour drive through a RouteFollower on a route built from the drive's own
 * path, with a via point at the path's middle. Each true fix is placed on the route, given the
 * bearing of its nearest route piece as its course, and reported to the follower as matched. Away
 * from the route's end, a copy of the fix is lag-corrected and checked against the route. Each fix
 * is then advanced, and progress must never go backwards. The fixture records callbacks and resets
 * the current advice before each test, then clears both afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/positioning/following/CurrentAdvice.h"
#include "tests/shared/vxcc/positioning/following/FollowingCalls.h"
#include "tests/support/DriveRoute.h"

namespace {

// The drive's speed and the construction tuning's lag at it: 12.5 m + 1 s of travel.
constexpr double kSpeed = 12.0;
// Evaluates to 24.5 m, the distance a lag-corrected copy is expected to move along the route,
// within 6 m.
constexpr double kLagMetres = 12.5 + kSpeed;
// Given to the via point and expected back in each of the three via callbacks.
constexpr int32_t kViaId = 7;

using following_calls::calls;

class HarbourRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recording starts before the test so that every callback the follower raises lands in
    // calls().
    following_calls::record();
    current_advice::reset();
  }
  void TearDown() override {
    // Clearing every registered callback keeps this test's recorder from catching calls made by
    // later tests.
    VXCallbackRegistry::instance().clearAll();
    current_advice::reset();
  }

  // Serves as the route's folderRoot, so anything the route writes stays out of shared folders.
  ScratchFolder scratch;
};

// The harbour drive's true positions followed along the route of its own path with a via point
// at its middle and an advice 200 m ahead.
TEST_F(HarbourRouteTest, TheDriveFollowsItsRouteThroughTheViaPointToTheDestination) {
  std::string error;
  std::vector<DrivePathSegment> path;
  ASSERT_TRUE(readDrivePath(drivePrefix("harbour") + ".path", path, error)) << error;
  DriveRouteOptions options;
  options.speed = kSpeed;
  options.folderRoot = scratch.path();
  // Puts the via at index path.size() / 2 of the path, e.g. index 50 of a 100-segment path.
  options.vias = {{path.size() / 2, kViaId}};
  const std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix("harbour"), options, error);
  ASSERT_NE(route, nullptr) << error;
  std::vector<GpsPosition> truth;
  ASSERT_TRUE(readDriveLog(drivePrefix("harbour") + ".truth.log", truth, error)) << error;
  // A short log could pass the ratio and end checks below with too few samples to mean anything.
  ASSERT_GT(truth.size(), 100u);

  VisualAdviceCache cache;
  RouteFollower follower(cache, nullptr);
  follower.takeRoute(route);
  const int32_t lastItem = static_cast<int32_t>(route->items.size()) - 1;
  // The advice sits on the last item, so each advance should report a signpost progress of 0.6.
  current_advice::set(current_advice::ahead(200, lastItem));

  // itemIndex is carried from fix to fix and given to placeOnRoute as the item to search from.
  std::size_t itemIndex = 0;
  int32_t lastCurrentItem = 0;
  // Starts at the largest double so the first distance check cannot fail.
  double lastDistance = std::numeric_limits<double>::max();
  double lastRemaining = 0.0;
  int lagChecked = 0;
  int lagMoved = 0;
  for (const GpsPosition& fix : truth) {
    const MercatorPosition world = worldOf(fix);
    const RoutePlace place = placeOnRoute(*route, world, itemIndex);
    itemIndex = place.item;
    const RouteItem& item = *route->items[itemIndex];
    std::size_t piece = 0;
    float pieceDistanceUnits = 0.0f;
    // The course comes from the nearest route piece, not from the fix, so the follower sees a
    // heading that agrees with the route.
    ASSERT_TRUE(nearestPiece(world, item.points, piece, pieceDistanceUnits));
    MatchedPosition matched;
    // Copies only the GpsPosition part of the fix; the matched fields are set below.
    static_cast<GpsPosition&>(matched) = fix;
    matched.x = world.x;
    matched.y = world.y;
    matched.course = pieceBearing(item.points[piece], item.points[piece + 1]);
    matched.speed = kSpeed;
    matched.advanced = true;
    matched.routeItem = route->items[itemIndex];
    follower.setMatchedRouteItem(matched.routeItem, SegmentForMatching());

    // The lag walk, away from the advice's item at the route's end.
    const double remaining = place.remainingMetres;
    lastRemaining = remaining;
    // Requires at least two items beyond the current one and more than 73.5 m (3 × 24.5) left, so
    // the walk cannot hit the route's end or the advice's item.
    if (itemIndex + 2 < route->items.size() && remaining > 3 * kLagMetres) {
      // Works on a copy so that the fix being advanced stays where it was.
      MatchedPosition ahead = matched;
      follower.correctGpsLag(ahead, kSpeed);
      ++lagChecked;
      // A copy that did not move is only counted; the ratio check at the end limits how many may
      // stay put.
      if (ahead.x != matched.x || ahead.y != matched.y) {
        ++lagMoved;
        const MercatorPosition aheadWorld{ahead.x, ahead.y};
        const RoutePlace aheadPlace = placeOnRoute(*route, aheadWorld, itemIndex);
        EXPECT_LT(aheadPlace.distance, 3.0f) << "on the route";
        // The moved point must be about 24.5 m nearer the destination, give or take 6 m.
        EXPECT_NEAR(remaining - aheadPlace.remainingMetres, kLagMetres, 6.0)
            << "item " << itemIndex;
      }
    }

    ASSERT_TRUE(follower.advance(matched, follower.routeState(), true, 0));
    const VXRouteState& state = follower.routeState();
    // The current item index must never decrease.
    EXPECT_GE(follower.currentItemIndex, lastCurrentItem);
    lastCurrentItem = follower.currentItemIndex;
    // The distance to the destination may grow by up to 15 m between fixes before the check fails.
    EXPECT_LE(state.distanceToDestination, lastDistance + 15.0);
    lastDistance = state.distanceToDestination;
    EXPECT_DOUBLE_EQ(state.signpostProgress, 0.6);
  }
  // The route ends where the drive does.
  EXPECT_LT(lastDistance, 50.0);
  // The follower's final distance must agree with the route's own remaining metres to within 15 m.
  EXPECT_NEAR(lastDistance, lastRemaining, 15.0);
  EXPECT_EQ(lastCurrentItem, lastItem);
  // Turns sharper than the lag walk follows are few along the drive.
  EXPECT_GT(lagMoved, lagChecked * 8 / 10);
  // Each via event is expected once, in the order entered, reached, exited.
  EXPECT_EQ(calls(), (std::vector<std::pair<std::size_t, int>>{{kViaPointAreaEnteredSlot, kViaId},
                                                               {kViaPointReachedSlot, kViaId},
                                                               {kViaPointAreaExitedSlot, kViaId}}));

  calls().clear();
  // The first acknowledgement after this reports the destination and drops the route; the second
  // finds nothing left to report.
  currentAdvisor()->destinationReached = true;
  bool changed = false;
  bool rerouted = false;
  bool freeDrive = false;
  follower.acknowledgeRoute(1, changed, rerouted, freeDrive);
  EXPECT_TRUE(freeDrive);
  follower.acknowledgeRoute(1, changed, rerouted, freeDrive);
  EXPECT_FALSE(freeDrive);
  EXPECT_EQ(calls(), (std::vector<std::pair<std::size_t, int>>{{kDestinationReachedSlot, 0}}));
  EXPECT_EQ(follower.route(), nullptr);
}

}  // namespace
