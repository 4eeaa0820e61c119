// The detour drive replayed through the matcher on the harbour drive's route, which it leaves
// at the end of Avenue d'Ostende: the misses after the junction leave the route and ask the
// route manager (its routing thread held) for one reroute, whose route is taken as rerouted.

#include <algorithm>
#include <set>
#include <utility>

#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "tests/shared/vxcc/positioning/acceptance/FollowedReplay.h"

namespace {

using namespace followed_replay;

class RouteLeavingMonacoTest : public FollowedReplayTest {
 protected:
  void SetUp() override {
    FollowedReplayTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    std::string error;
    ASSERT_TRUE(readDriveLog(drivePrefix("detour") + ".log", fixes, error)) << error;
    ASSERT_TRUE(readDriveLog(drivePrefix("detour") + ".truth.log", truth, error)) << error;
    DriveRouteOptions options;
    options.folderRoot = routeFolder.path();
    harbour = makeDriveRoute(drivePrefix("harbour"), options, error);
    ASSERT_NE(harbour, nullptr) << error;
    // The junction: the first true position of the detour off the harbour route.
    std::size_t item = 0;
    for (const GpsPosition& position : truth) {
      const RoutePlace place = placeOnRoute(*harbour, worldOf(position), item);
      item = place.item;
      if (place.distance > 10.0f) {
        junctionTime = position.time;
        break;
      }
    }
    ASSERT_GT(junctionTime, truth.front().time);
    ASSERT_TRUE(holdRoutingThread(*manager));
  }

  // Replays the detour on the harbour route to its end.
  void leave() {
    ASSERT_TRUE(navigate("detour", harbour));
    ASSERT_TRUE(replayEnds());
  }

  // The fixes of the log from the one at `from` (exclusive) to the one at `to` (inclusive).
  std::ptrdiff_t fixesBetween(int64_t from, int64_t to) const {
    const auto at = [&](int64_t time) {
      return std::find_if(fixes.begin(), fixes.end(),
                          [&](const GpsPosition& fix) { return fix.time == time; });
    };
    return at(to) - at(from);
  }

  // The last position shown on the harbour route.
  int64_t lastOnRoute() {
    int64_t time = 0;
    for (const Shown& step : shown()) {
      if (step.routeId == harbour->uniqueId) {
        time = step.fixTime;
      }
    }
    return time;
  }

  std::vector<GpsPosition> fixes;
  std::vector<GpsPosition> truth;
  std::shared_ptr<CRoute> harbour;
  int64_t junctionTime = 0;
};

TEST_F(RouteLeavingMonacoTest, TheThirdMissAfterTheJunctionAsksForOneRerouteWhichIsTaken) {
  leave();
  std::set<std::pair<int32_t, int32_t>> harbourSegments;
  for (const auto& item : harbour->items) {
    harbourSegments.emplace(item->tileId, item->segDir >> 1);
  }
  GpsPosition reroutedFrom;
  {
    std::lock_guard held(matcher->matcherLock());
    const RouteFollower& follower = matcher->routeFollower();
    EXPECT_EQ(follower.routeLeftCount(), 1) << "no second request while one is pending";
    EXPECT_TRUE(follower.reroutePending);
    EXPECT_EQ(follower.route(), nullptr);
    reroutedFrom = follower.reroutePosition();
  }
  // The navigation's first position comes before the route.
  const std::vector<Shown> positions = shown();
  for (std::size_t i = 1; i < positions.size(); ++i) {
    const Shown& step = positions[i];
    if (step.fixTime < junctionTime) {
      EXPECT_EQ(step.misses, 0) << step.fixTime;
      EXPECT_EQ(step.routesLeft, 0) << step.fixTime;
      EXPECT_EQ(step.routeId, harbour->uniqueId) << step.fixTime;
    } else if (step.fixTime >= reroutedFrom.time) {
      EXPECT_NE(step.routeId, harbour->uniqueId) << "not taken again at " << step.fixTime;
    }
  }
  EXPECT_EQ(log.count("Rerouting called"), 1u);
  EXPECT_GE(reroutedFrom.time, junctionTime);
  EXPECT_EQ(fixesBetween(lastOnRoute(), reroutedFrom.time), 3) << "the third miss leaves";

  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kRerouting | ManagerFlags::kModifiesRoute);
  const SRouteManagerInput pending = manager->pendingInput();
  EXPECT_FLOAT_EQ(pending.startGeo[0], static_cast<float>(reroutedFrom.longitude));
  EXPECT_FLOAT_EQ(pending.startGeo[1], static_cast<float>(reroutedFrom.latitude));
  EXPECT_TRUE(std::any_of(fixes.begin(), fixes.end(), [&](const GpsPosition& fix) {
    return fix.time == reroutedFrom.time && fix.latitude == reroutedFrom.latitude &&
           fix.longitude == reroutedFrom.longitude;
  })) << "the raw fix";
  EXPECT_NE(pending.matchedSegment.tileId, -1);
  EXPECT_EQ(harbourSegments.count({pending.matchedSegment.tileId,
                                   pending.matchedSegment.segmentIndex}),
            0u)
      << "matched off the route";
  EXPECT_EQ(pending.referenceRoute, harbour);
  EXPECT_EQ(pending.continueWord, 2);

  // The route for the detour's path, published: the manager signals its requester, the
  // matcher, whose next step takes it as the awaited reroute ("We have a new route" is the
  // line of a route that is not one). The route is offered before its signal comes, so the
  // matcher's steps wait until both happened.
  std::string error;
  DriveRouteOptions options;
  options.folderRoot = routeFolder.path();
  const std::shared_ptr<CRoute> detour = makeDriveRoute(drivePrefix("detour"), options, error);
  ASSERT_NE(detour, nullptr) << error;
  log.start();
  {
    std::lock_guard held(matcher->matcherLock());
    publishDriveRoute(*manager, detour);
  }
  EXPECT_TRUE(eventually([&] {
    std::lock_guard held(matcher->matcherLock());
    return followedRouteId(*matcher) == detour->uniqueId;
  }));
  log.stop();
  const std::string text = log.text();
  const std::size_t taken = text.rfind("Checking status of reroute");
  ASSERT_NE(taken, std::string::npos);
  EXPECT_EQ(text.find("We have a new route", taken), std::string::npos);
  std::lock_guard held(matcher->matcherLock());
  EXPECT_FALSE(matcher->routeFollower().reroutePending);
}

TEST_F(RouteLeavingMonacoTest, QuickToLeaveTuningLeavesAtTheSecondMiss) {
  matcher->setGpsTuningParameters(2, 0, 0.0, 0);
  leave();
  GpsPosition reroutedFrom;
  {
    std::lock_guard held(matcher->matcherLock());
    EXPECT_EQ(matcher->routeFollower().routeLeftCount(), 1);
    reroutedFrom = matcher->routeFollower().reroutePosition();
  }
  EXPECT_GE(reroutedFrom.time, junctionTime);
  EXPECT_EQ(fixesBetween(lastOnRoute(), reroutedFrom.time), 2);
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kRerouting | ManagerFlags::kModifiesRoute);
}

// A reroute for traffic is posted at once, from where the car is, while the route is followed.
TEST_F(RouteLeavingMonacoTest, ARerouteWithTrafficIsPostedAtOnce) {
  ASSERT_TRUE(navigate("detour", harbour));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard held(matcher->matcherLock());
    return followedRouteId(*matcher) == harbour->uniqueId;
  }));
  EXPECT_EQ(manager->pendingFlags(), 0u);
  matcher->rerouteWithTraffic();
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kRerouting | ManagerFlags::kModifiesRoute);
  const SRouteManagerInput pending = manager->pendingInput();
  EXPECT_TRUE(pending.routeProfile.useLiveTraffic);
  EXPECT_EQ(pending.referenceRoute, harbour);
  ASSERT_TRUE(replayEnds());
}

}  // namespace
