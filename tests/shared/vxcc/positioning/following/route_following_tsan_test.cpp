#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "tests/shared/vxcc/positioning/following/HandRoute.h"
#include "tests/shared/vxcc/router/support/RecordingRouteReceiver.h"
#include "tests/support/DriveRoute.h"
#include "tests/support/Eventually.h"

namespace {

std::unique_ptr<RouteManager> newManager() {
  return std::unique_ptr<RouteManager>(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
}

// The raw position and matched segment a reroute starts from.
GpsPosition rawFix() {
  GpsPosition raw;
  raw.longitude = hand_route::kStartLongitude + 0.001;
  raw.latitude = hand_route::kLatitude + 0.0005;
  return raw;
}

SegmentForMatching matchedSegment() {
  SegmentForMatching segment;
  segment.tileId = 77;
  segment.segmentIndex = 3;
  segment.pointIndex = 0;
  segment.points = {hand_route::mercatorAt(7.421, 43.7355), hand_route::mercatorAt(7.422, 43.7355)};
  return segment;
}

std::vector<VXTrafficUpdateData>& trafficReports() {
  static std::vector<VXTrafficUpdateData> reports;
  return reports;
}
void recordTraffic(const VXTrafficUpdateData* update) {
  trafficReports().push_back(*update);
}

// A follower on a manager that published a hand route, and the requester of its reroutes.
class RouteFollowingManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { manager->shutdown(); }

  void publish(const std::shared_ptr<CRoute>& route) {
    manager->publishRoute(route, SRouteManagerInput());
  }
  // Whether the acknowledgement in the navigation mode took a route.
  bool acknowledge(int32_t mode) {
    bool freeDrive = false;
    follower.acknowledgeRoute(mode, changed, rerouted, freeDrive);
    return changed;
  }

  std::unique_ptr<RouteManager> manager = newManager();
  RecordingRouteReceiver requester;
  VisualAdviceCache cache;
  RouteFollower follower{cache, manager.get()};
  bool changed = false;
  bool rerouted = false;
};

TEST_F(RouteFollowingManagerTest, TheLeftRouteIsReroutedOnceAndTheNewRouteTakenAsRerouted) {
  const auto route = hand_route::straight(501, 6);
  publish(route);

  EXPECT_FALSE(acknowledge(0)) << "not while no navigation runs";
  // Taken at the first acknowledgement that finds the manager's mutex free.
  EXPECT_TRUE(eventually([&] { return acknowledge(1); }));
  EXPECT_FALSE(rerouted);
  EXPECT_EQ(follower.route(), route);
  // The duration traffic updates compare with is the taken route's.
  EXPECT_EQ(follower.trafficRouteDuration.load(), route->duration);
  EXPECT_FALSE(acknowledge(1)) << "taken over once";

  ASSERT_TRUE(holdRoutingThread(*manager));
  follower.countRouteMiss(false);
  follower.countRouteMiss(false);
  follower.requestReroute(&requester, rawFix(), matchedSegment());
  EXPECT_EQ(manager->pendingFlags(), 0u) << "no request before the route counts as left";
  follower.countRouteMiss(false);
  ASSERT_TRUE(follower.routeLeft);
  follower.requestReroute(&requester, rawFix(), matchedSegment());
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kRerouting | ManagerFlags::kModifiesRoute);
  const SRouteManagerInput pending = manager->pendingInput();
  EXPECT_FLOAT_EQ(pending.startGeo[0], static_cast<float>(rawFix().longitude));
  EXPECT_FLOAT_EQ(pending.startGeo[1], static_cast<float>(rawFix().latitude));
  EXPECT_EQ(pending.matchedSegment.tileId, 77);
  EXPECT_EQ(pending.matchedSegment.segmentIndex, 3);
  EXPECT_EQ(pending.referenceRoute, route);
  EXPECT_EQ(pending.continueWord, 2);
  EXPECT_TRUE(follower.reroutePending);
  EXPECT_TRUE(follower.poiSkip);
  EXPECT_EQ(follower.route(), nullptr);

  // Misses go on while the request is pending, but nothing more is asked for.
  for (int miss = 0; miss < 3; ++miss) {
    follower.countRouteMiss(false);
  }
  follower.requestReroute(&requester, rawFix(), matchedSegment());
  EXPECT_TRUE(follower.routeLeft) << "the left flag waits for the pending answer";
  follower.routeLeft = false;

  // The old route is not taken again while the new one is awaited.
  const auto fresh = hand_route::straight(502, 4);
  EXPECT_FALSE(acknowledge(1));
  publish(fresh);
  follower.onRouteSignaled();
  EXPECT_TRUE(acknowledge(1));
  EXPECT_TRUE(rerouted);
  EXPECT_EQ(follower.route(), fresh);
  EXPECT_FALSE(follower.reroutePending);
}

TEST_F(RouteFollowingManagerTest, TrafficOnTheRoutesWidenedBoxAsksForATrafficReroute) {
  const auto route = hand_route::straight(503, 10);
  publish(route);
  ASSERT_TRUE(eventually([&] { return acknowledge(1); }));
  // Tile 1 lies just beyond the route's box, within the tenth it is widened by; tile 2
  // beyond that.
  const BBox2<MercatorPosition> box = route->mercBBox;
  const int32_t width = box.maximum.x - box.minimum.x;
  follower.setTileBoxLookup([&](uint32_t tileId, TileBox& tile) {
    const int32_t offset = tileId == 1 ? width / 20 : width / 5;
    tile = {box.maximum.x + offset, box.minimum.y, box.maximum.x + offset + 100, box.maximum.y};
    return tileId == 1 || tileId == 2;
  });
  EXPECT_FALSE(follower.isRouteAffectedByTraffic(route, {2, 9}, true));
  EXPECT_FALSE(follower.isRouteAffectedByTraffic(route, {1}, false)) << "not attached";
  EXPECT_FALSE(follower.isRouteAffectedByTraffic(route, {}, true));
  EXPECT_FALSE(follower.isRouteAffectedByTraffic(nullptr, {1}, true));

  ASSERT_TRUE(holdRoutingThread(*manager));
  const auto copySegment = [](SegmentForMatching& segment) { segment = matchedSegment(); };
  follower.trafficUpdate({1}, 0, true, rawFix(), copySegment, &requester);
  EXPECT_TRUE(follower.trafficUpdateDeferred) << "held until navigation starts";
  EXPECT_EQ(manager->pendingFlags(), 0u);
  // Navigation starts: the held update is replayed without tiles and touches nothing.
  follower.trafficUpdate({}, 1, true, rawFix(), copySegment, &requester);
  EXPECT_FALSE(follower.trafficUpdateDeferred);
  EXPECT_EQ(manager->pendingFlags(), 0u);
  follower.trafficUpdate({1}, 1, true, rawFix(), copySegment, &requester);
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kRerouting | ManagerFlags::kModifiesRoute);
  const SRouteManagerInput pending = manager->pendingInput();
  EXPECT_EQ(pending.continueWord, 7);
  EXPECT_EQ(pending.referenceRoute, route);
  EXPECT_EQ(pending.matchedSegment.tileId, 77);
}

TEST_F(RouteFollowingManagerTest, NewDurationsAreReportedByType) {
  trafficReports().clear();
  VXCallbackRegistry::instance().set(kTrafficUpdateSlot, &recordTraffic);
  const auto route = hand_route::straight(504, 3);
  route->duration = 1000.0f;
  follower.takeRoute(route);
  const struct {
    float newDuration;
    float newRoute;
    bool reported;
    int32_t type;
  } cases[] = {{1000.0f, 700.0f, true, 2},
               {1015.0f, 900.0f, true, 0},
               {1005.0f, 990.0f, false, 0},
               {1200.0f, 900.0f, true, 1}};
  for (const auto& c : cases) {
    trafficReports().clear();
    follower.routeTrafficUpdate(c.newDuration, c.newRoute, SegmentForMatching());
    ASSERT_EQ(trafficReports().size(), c.reported ? 1u : 0u) << c.newDuration;
    if (c.reported) {
      const VXTrafficUpdateData& report = trafficReports()[0];
      EXPECT_EQ(report.type, c.type);
      EXPECT_EQ(report.oldDurationOfCurrentRoute, 1000);
      EXPECT_EQ(report.newDurationOfCurrentRoute, static_cast<int32_t>(c.newDuration));
      EXPECT_EQ(report.durationOfNewRoute, static_cast<int32_t>(c.newRoute));
    }
  }
  VXCallbackRegistry::instance().clearAll();
}

// Hands the manager's signals of rerouted routes to the follower, as the matcher does.
class SignalForwarder : public IRouteReceiver {
 public:
  explicit SignalForwarder(RouteFollower& follower) : follower_(follower) {}
  void onRouteSignaled() override { follower_.onRouteSignaled(); }
  void onRouteTrafficUpdate(float, float) override {}

 private:
  RouteFollower& follower_;
};

// Routes are published and signalled on one thread while the matcher thread acknowledges them
// with a reroute pending: every route taken is one the manager offered whole.
TEST_F(RouteFollowingManagerTest, PublishedRoutesAreTakenWhileTheyAreSignalled) {
  SignalForwarder forwarder(follower);
  std::vector<std::shared_ptr<CRoute>> routes;
  for (int32_t id = 600; id < 800; ++id) {
    routes.push_back(hand_route::straight(id, 3));
  }
  // Reroutes stay pending: only the published routes are signalled.
  ASSERT_TRUE(holdRoutingThread(*manager));
  std::atomic<bool> published{false};
  std::thread routing([&] {
    for (const auto& route : routes) {
      // The requester hears of the next finished route once.
      manager->requestRerouting(7.42f, 43.73f, SegmentForMatching(), route, 0, &forwarder);
      manager->publishRoute(route, SRouteManagerInput());
    }
    published = true;
  });
  int taken = 0;
  int32_t lastId = 0;
  while (!published || taken == 0) {
    follower.reroutePending = true;
    if (acknowledge(1)) {
      ++taken;
      ASSERT_NE(follower.route(), nullptr);
      EXPECT_GE(follower.route()->uniqueId, lastId);
      lastId = follower.route()->uniqueId;
    }
  }
  routing.join();
  EXPECT_GT(taken, 0);
}

// The routing thread signals and the traffic thread reads the route handle while the matcher
// thread acknowledges, takes and drops routes.
TEST_F(RouteFollowingManagerTest, OtherThreadsReadTheRouteWhileTheMatcherThreadReplacesIt) {
  std::atomic<bool> done{false};
  std::thread routing([&] {
    while (!done) {
      follower.onRouteSignaled();
    }
  });
  std::thread traffic([&] {
    while (!done) {
      const std::shared_ptr<CRoute> route = follower.routeCopy();
      follower.routeTrafficUpdate(900.0f, 100.0f, SegmentForMatching());
      follower.isRouteAffectedByTraffic(route, {1}, true);
    }
  });
  const auto routes = std::vector{hand_route::straight(505, 2), hand_route::straight(506, 2)};
  for (int round = 0; round < 2000; ++round) {
    follower.takeRoute(routes[round % 2]);
    // A pending reroute makes the acknowledgement consume the routing thread's signal.
    follower.reroutePending = true;
    acknowledge(1);
    follower.releaseRoute();
  }
  done = true;
  routing.join();
  traffic.join();
  EXPECT_EQ(follower.routeCopy(), nullptr);
}

}  // namespace
