// The matcher's sources, modes and queries, with its worker running.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/positioning/following/HandRoute.h"
#include "tests/support/Eventually.h"

namespace {

// Writes a fresh log of the given number of fixes; entry i lies at latitude 43.73 + i * 0.0001,
// each stamped 1,000,000 later than the one before, so six entries end at 43.7305 and entry 800
// lies at 43.81.
std::string writeLog(const std::string& name, int entries) {
  const std::string path = testing::TempDir() + name;
  std::remove(path.c_str());
  PositionLogger logger(path, 1);
  EXPECT_TRUE(logger.open());
  for (int i = 0; i < entries; ++i) {
    logger.writePosition(GpsPosition(43.73 + i * 0.0001, 7.42, 90.0, 10.0, 5.0,
                                     1'700'000'000'000'000LL + i * 1'000'000LL));
  }
  logger.close();
  return path;
}

// Copies the raw position under matcherLock, so a read from the test's thread does not race the
// worker's writes.
GpsPosition rawOf(MapMatcher& matcher) {
  std::lock_guard guard(matcher.matcherLock());
  return matcher.rawPosition;
}

// A real-time matcher waits kPositionerPeriod between steps; an untimed one waits 0 but still runs
// its worker.
TEST(MapMatcherModesTest, TheWorkerWaitsOnlyInRealTime) {
  MapMatcher realTime(nullptr, nullptr, VxRouterInitParameters{}, true);
  EXPECT_EQ(realTime.workerPeriod(), MapMatcher::kPositionerPeriod);
  MapMatcher backToBack(nullptr, nullptr, VxRouterInitParameters{}, false);
  EXPECT_EQ(backToBack.workerPeriod(), std::chrono::milliseconds(0));
  EXPECT_TRUE(backToBack.workerRunning());
}

TEST(MapMatcherModesTest, SelectingASourceActivatesItAlone) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  // Types 0, 1 and 2 are the real, replay and simulation sources; this order visits every switch
  // between them, and after each only the selected one is active.
  for (const int32_t type : {1, 2, 0, 2, 1}) {
    ASSERT_TRUE(matcher.selectPositioner(type));
    EXPECT_EQ(matcher.realPositioner().active.load(), type == 0) << type;
    EXPECT_EQ(matcher.replayPositioner().active.load(), type == 1) << type;
    EXPECT_EQ(matcher.routePositioner().active.load(), type == 2) << type;
  }
  // The last accepted type was 1, so the replay must still be the active source after the refusal.
  EXPECT_FALSE(matcher.selectPositioner(3));
  EXPECT_TRUE(matcher.replayPositioner().active.load()) << "a refused type changes nothing";
}

// Not in real time a replay gives one entry per step, back to back. The start takes the first
// entry and asks for reprocessing, so the first step's entry is processed afresh; every later
// one is a good fix for a normal update, the last one the raw position.
TEST(MapMatcherModesTest, AnUntimedReplayRunsEveryEntryThroughTheStep) {
  const std::string path = writeLog("untimed_replay.log", 6);
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, false);
  // Starting a replay is refused while another source is selected.
  EXPECT_FALSE(matcher.startPositionReplay(path)) << "the replay is not selected";
  ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kReplaySource));
  {
    // Held from the start to the checks, so that the worker cannot take the next entry first.
    std::lock_guard guard(matcher.matcherLock());
    ASSERT_TRUE(matcher.startPositionReplay(path));
    // Right after the start, a reprocess is pending for the first entry.
    EXPECT_TRUE(matcher.forceReprocess());
    EXPECT_NEAR(matcher.rawPosition.latitude, 43.73, 1e-6) << "the first entry";
  }
  ASSERT_TRUE(eventually([&] {
    std::lock_guard guard(matcher.matcherLock());
    // The wait ends once four good fixes are counted; the checks below then find the last entry,
    // 43.7305, as both raw position and last good fix.
    return matcher.goodFixCount == 4;
  }));
  // By now the steps that ran have consumed the reprocess asked for at the start.
  EXPECT_FALSE(matcher.forceReprocess());
  std::lock_guard guard(matcher.matcherLock());
  EXPECT_NEAR(matcher.rawPosition.latitude, 43.7305, 1e-6);
  EXPECT_NEAR(matcher.lastGoodFix.latitude, 43.7305, 1e-6);
  EXPECT_EQ(matcher.badFixCount, 0);
}

// The simulation moves metres per 300-ms step; the matcher takes its speed in m/s.
TEST(MapMatcherModesTest, SimulatedPositionsCarryTheirSpeedPerSecond) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, false);
  ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kSimulationSource));
  RoutePositioner& simulation = matcher.routePositioner();
  const GpsPosition start(43.73, 7.42, -1, -1, -1);
  const GpsPosition end(43.74, 7.42, -1, -1, -1);
  // The path is given as flat x, y pairs taken from the positions themselves, here a single leg
  // due north.
  simulation.setPoints({start.x, start.y, end.x, end.y});
  ASSERT_TRUE(simulation.start());
  // A simulated position past the start shows that at least one step has run.
  ASSERT_TRUE(eventually([&] { return rawOf(matcher).latitude > 43.7301; }));
  // 5 metres per 300 ms step is 5 * 1000 / 300, about 16.67 m/s.
  EXPECT_NEAR(rawOf(matcher).speed, 5.0 * 1000.0 / 300.0, 1e-9);
}

// The simulation starts at the start of the route manager's usable route, which becomes the raw
// position of a fresh navigation.
TEST(MapMatcherModesTest, ASimulationStartsAtTheStartOfTheUsableRoute) {
  std::unique_ptr<RouteManager> routes(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
  {
    // The matcher lives in an inner scope, so it is shut down and destroyed before
    // routes->shutdown().
    MapMatcher matcher(nullptr, routes.get(), VxRouterInitParameters{}, true);
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kSimulationSource));
    EXPECT_FALSE(matcher.startRouteSimulation()) << "no route yet";
    routes->publishRoute(hand_route::straight(601, 4), SRouteManagerInput());
    // The published route need not be seen at once, so starting is retried until it succeeds.
    ASSERT_TRUE(eventually([&] { return matcher.startRouteSimulation(); }));
    // Starting the simulation leaves a reprocess pending, so its start point is processed afresh.
    EXPECT_TRUE(matcher.forceReprocess());
    const GpsPosition raw = rawOf(matcher);
    EXPECT_NEAR(raw.longitude, hand_route::kStartLongitude, 2e-5) << "to a world unit";
    EXPECT_NEAR(raw.latitude, hand_route::kLatitude, 2e-5);
    EXPECT_EQ(raw.course, 90.0) << "eastwards";
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kRealSource));
    EXPECT_FALSE(matcher.startRouteSimulation()) << "the simulation is not selected";
    matcher.shutdown();
  }
  routes->shutdown();
}

TEST(MapMatcherModesTest, NavigationModesSwitchMatchingFollowingAndSmoothing) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  VXViewState view;
  // The follower mode is set before the navigation mode, so the check below shows that mode 4
  // leaves it unchanged.
  matcher.setFollowerMode(1);
  matcher.setNavigationMode(4, &view);
  EXPECT_TRUE(matcher.matchedMode());
  EXPECT_TRUE(matcher.ccpFollowing());
  EXPECT_EQ(matcher.followerMode(), 1) << "real-GPS navigation keeps the follower mode";
  EXPECT_TRUE(matcher.positionSmoothing());
  // With smoothing on, the animation record exists, and its smoother must carry the following flag
  // that mode 4 turned on.
  ASSERT_NE(matcher.animationThread(), nullptr);
  EXPECT_TRUE(matcher.forceReprocess());
  EXPECT_TRUE(matcher.animationThread()->positionSmoother.followPosition());

  matcher.setNavigationMode(2, &view);
  // Mode 2 replaces the follower mode with 3.
  EXPECT_EQ(matcher.followerMode(), 3);
  matcher.setFollowerMode(1);
  EXPECT_EQ(matcher.followerMode(), 1) << "stays until the next mode change";

  // Mode 0 ends matching and smoothing and drops the followed route.
  matcher.setNavigationMode(0, &view);
  EXPECT_FALSE(matcher.matchedMode());
  EXPECT_FALSE(matcher.positionSmoothing());
  EXPECT_EQ(matcher.getNavigationMode(), 0);
  EXPECT_EQ(matcher.routeFollower().route(), nullptr);
}

TEST(MapMatcherModesTest, RoadCategoryFollowsTheMatchedRoadLevel) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  // Levels 1, 2 and 3 map to A, B and B; every other level, including 0 and 255, falls back to S.
  for (const auto& [level, category] : {std::pair<uint8_t, char>{1, 'A'}, {2, 'B'}, {3, 'B'},
                                        {4, 'S'}, {0, 'S'}, {5, 'S'}, {255, 'S'}}) {
    {
      // The matched segment is written under the segment matcher's own mutex.
      std::lock_guard guard(matcher.segmentMatcher().mutex());
      matcher.segmentMatcher().matchedSegment.roadLevel = level;
    }
    EXPECT_EQ(matcher.getRoadCategory(), category) << static_cast<int>(level);
  }
  EXPECT_EQ(matcher.getDistanceToAdvice(), 10000) << "no route";
}

// The auto-zoom asks from its own thread: 10000 without a followed route or a current advice.
TEST(MapMatcherModesTest, TheAdviceDistanceIsTheCurrentAdvicesOnAFollowedRoute) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  // The advisor comes from currentAdvisor(), not from the matcher; setting its advice alone gives
  // no distance while the matcher follows no route.
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  AdviceInfo info;
  info.distanceToManeuver = 200;
  const auto advice = std::make_shared<TsAdvice>(info, nullptr);
  {
    std::lock_guard guard(advisor->mutex);
    advisor->currentAdvice = advice;
  }
  EXPECT_EQ(matcher.getDistanceToAdvice(), 10000) << "no route";
  {
    std::lock_guard guard(matcher.matcherLock());
    // The route is handed to the follower under matcherLock.
    matcher.routeFollower().takeRoute(std::make_shared<CRoute>(0, ""));
  }
  {
    std::lock_guard guard(advisor->mutex);
    advisor->currentAdvice = advice;
  }
  // Once a route is followed, the answer is the current advice's distanceToManeuver, 200, even
  // when asked from another thread.
  EXPECT_EQ(std::async(std::launch::async, [&] { return matcher.getDistanceToAdvice(); }).get(),
            200);
  {
    std::lock_guard guard(advisor->mutex);
    // Clearing the advice brings back 10000 even though the route is still taken.
    advisor->currentAdvice.store(nullptr);
  }
  EXPECT_EQ(matcher.getDistanceToAdvice(), 10000) << "no current advice";
}

TEST(MapMatcherModesTest, NearestRoutePointStartsTheNearestPieceOfTheMatchedElement) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  MercatorPosition point{7, 7};
  int32_t index = 5;
  matcher.getNearestRoutePointIndex(point, &index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(point, (MercatorPosition{0, 0}));

  // The matched position (2100, 1500) is 100 from piece 1, (2000, 1000) to (2000, 2000). It is
  // about 510 from piece 0's end and from the zero-length piece 2, and 500 from piece 3. So piece
  // 1 wins, and its start point is returned.
  auto item = std::make_shared<RouteItem>(1, 2);
  item->points = {{1000, 1000}, {2000, 1000}, {2000, 2000}, {2000, 2000}, {3000, 2000}};
  {
    std::lock_guard guard(matcher.matcherLock());
    matcher.matchedPosition.routeItem = item;
    matcher.matchedPosition.x = 2100;
    matcher.matchedPosition.y = 1500;
  }
  matcher.getNearestRoutePointIndex(point, &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(point, (MercatorPosition{2000, 1000}));
  // A null index pointer is allowed; only the point is written.
  matcher.getNearestRoutePointIndex(point, nullptr);
  EXPECT_EQ(point, (MercatorPosition{2000, 1000})) << "the index may be left out";
}

// The frame asks for the debug copies while a location update holds matcherLock and waits
// for the renderer: the copies must not wait for matcherLock.
TEST(MapMatcherModesTest, DebugSnapshotNeverWaitsForTheMatcherLock) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  // One processed fix becomes the single recent position in the copy, with heading 45.
  matcher.fixFilter().processFix(GpsPosition(43.73, 7.42, 45.0, 5.0, 5.0), false);
  {
    std::lock_guard guard(matcher.segmentMatcher().historyMutex);
    // Two history entries written under historyMutex become the two debug records.
    matcher.segmentMatcher().matchHistory.resize(2);
  }
  std::promise<void> held;
  std::promise<void> release;
  // This thread stands for the location update: it holds matcherLock until released.
  std::thread update([&] {
    std::lock_guard guard(matcher.matcherLock());
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  auto copied = std::async(std::launch::async, [&] {
    MatcherDebugSnapshot snapshot;
    matcher.copyDebugSnapshot(snapshot);
    return snapshot;
  });
  // A copy that waited on matcherLock would hang; the ten-second bound turns that into a failure.
  const bool done = copied.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Releasing and joining come before the assertion, because an early return from ASSERT would
  // leave a joinable thread, and destroying it terminates the program.
  release.set_value();
  update.join();
  ASSERT_TRUE(done);
  const MatcherDebugSnapshot snapshot = copied.get();
  ASSERT_EQ(snapshot.recentPositions.size(), 1u);
  EXPECT_FLOAT_EQ(snapshot.recentPositions[0].heading, 45.0f);
  EXPECT_EQ(snapshot.debugRecords.size(), 2u);
  EXPECT_FALSE(snapshot.hasBox) << "nothing buffered";
}

TEST(MapMatcherModesTest, FollowingThePositionStopsTheRouteManagersOwnNumbering) {
  // Built directly rather than through createInstance; it must outlive the matcher in the inner
  // scope.
  RouteManager routes(nullptr, "", "en", "", VxRouterInitParameters{});
  {
    MapMatcher matcher(nullptr, &routes, VxRouterInitParameters{}, true);
    // The manager numbers routes itself until following is switched on.
    EXPECT_TRUE(routes.pendingInput().autoUniqueId);
    // The flag is written only when the manager's mutex is free at once; the routing thread
    // may hold it for a moment.
    EXPECT_TRUE(eventually([&] {
      matcher.setCcpFollowing(true);
      return !routes.pendingInput().autoUniqueId;
    }));
    EXPECT_TRUE(matcher.ccpFollowing());
    EXPECT_TRUE(eventually([&] {
      matcher.setCcpFollowing(false);
      return routes.pendingInput().autoUniqueId;
    }));
    matcher.shutdown();
  }
  routes.shutdown();
}

// Compass headings come within a turn; anything else is refused and keeps the heading.
TEST(MapMatcherModesTest, HeadingsOutsideATurnAreRefused) {
  MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
  // A valid first heading sets the value that every refused one must leave in place.
  ASSERT_TRUE(matcher.reportNewHeading(100.0));
  for (const double heading : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), -1.0, 1e30, 360.5}) {
    EXPECT_FALSE(matcher.reportNewHeading(heading)) << heading;
    // The compass heading is read under the filter's mutex, which is released at the end of each
    // pass.
    std::lock_guard guard(matcher.fixFilter().mutex());
    EXPECT_EQ(matcher.fixFilter().compassHeading, 100.0) << heading;
  }
  // Both ends of the turn, 0 and 360, are accepted.
  EXPECT_TRUE(matcher.reportNewHeading(0.0));
  EXPECT_TRUE(matcher.reportNewHeading(360.0));
}

// Only observer registration does anything. It is kept under the mutex, so count() can be read
// while other threads attach or detach. Every traffic query returns nothing, and the service state
// is fixed at 3.
class CountingTrafficSource : public RoutingTrafficSource {
 public:
  void addRoutingObserver(TrafficObserver* observer) override {
    std::lock_guard lock(mutex);
    observers.push_back(observer);
  }
  void removeRoutingObserver(TrafficObserver* observer) override {
    std::lock_guard lock(mutex);
    std::erase(observers, observer);
  }
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t) override {
    return nullptr;
  }
  void copyRoutingTraffic(IncidentRoutingTiles&, CustomSegmentIncidents&) override {}
  int32_t getServiceState() override { return 3; }
  void requestTrafficForNavigation(double, double) override {}
  std::size_t count() {
    std::lock_guard lock(mutex);
    return observers.size();
  }

  std::mutex mutex;
  std::vector<TrafficObserver*> observers;
};

// The source lives in a function-local static, so the capture-less getter can reach it and the
// test can reset it at its end.
std::shared_ptr<CountingTrafficSource>& countingSource() {
  static std::shared_ptr<CountingTrafficSource> source;
  return source;
}

TEST(MapMatcherModesTest, TheMatcherAttachesToTrafficOnceAndLeavesWithItsEnd) {
  countingSource() = std::make_shared<CountingTrafficSource>();
  setRoutingTrafficSourceGetter(
      []() -> std::shared_ptr<RoutingTrafficSource> { return countingSource(); });
  {
    MapMatcher matcher(nullptr, nullptr, VxRouterInitParameters{}, true);
    matcher.attachToTrafficManager();
    // A second attach must not register a second observer.
    matcher.attachToTrafficManager();
    EXPECT_TRUE(matcher.attachedToTraffic());
    EXPECT_EQ(countingSource()->count(), 1u);
    // A traffic thread's update while attached, outside navigation: held for the start of
    // navigation.
    std::thread traffic([&matcher] { matcher.trafficUpdateCore({7}); });
    traffic.join();
    EXPECT_TRUE(matcher.routeFollower().trafficUpdateDeferred.load());
    VXViewState view;
    // Starting navigation with mode 1 delivers the deferred update and clears the flag.
    matcher.setNavigationMode(1, &view);
    EXPECT_FALSE(matcher.routeFollower().trafficUpdateDeferred.load())
        << "replayed when navigation starts";
    matcher.detachFromTrafficManager();
    EXPECT_FALSE(matcher.attachedToTraffic());
    EXPECT_EQ(countingSource()->count(), 0u);
    // Attached again, the matcher must detach itself on destruction, which is checked once the
    // scope closes.
    matcher.attachToTrafficManager();
  }
  EXPECT_EQ(countingSource()->count(), 0u) << "the destroyed matcher is no observer";
  // Getter and source are cleared so that no later test sees this stub.
  setRoutingTrafficSourceGetter(nullptr);
  countingSource().reset();
}

// During a replay the host sets modes, headings and the orientation, a frame reads the
// position and the debug copies under a mutex standing for the renderer's, the routing thread
// signals routes and asks for traffic reroutes, and the traffic thread delivers updates.
TEST(MapMatcherModesTest, HostFrameRoutingAndTrafficThreadsMeetTheReplay) {
  // A long replay, so that the threads overlap its steps for a good while.
  const std::string path = writeLog("threads_replay.log", 1000);
  RouteManager routes(nullptr, "", "en", "", VxRouterInitParameters{});
  {
    // Untimed, so the worker runs the replay steps back to back.
    MapMatcher matcher(nullptr, &routes, VxRouterInitParameters{}, false);
    VXViewState view;
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kReplaySource));
    ASSERT_TRUE(matcher.startPositionReplay(path));
    std::atomic<bool> stop{false};
    std::mutex rendererMutex;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      // Each pass walks every setting through its values: following on every other pass, matched
      // mode every third, four follower modes, headings (i * 37) % 360 that stay within 0 to 359,
      // orientations 1 to 4, and navigation off every fifth pass.
      for (int i = 0; !stop.load(); ++i) {
        matcher.setCcpFollowing(i % 2 == 0);
        matcher.setMatchedMode(i % 3 == 0);
        matcher.setFollowerMode(i % 4);
        matcher.reportNewHeading((i * 37) % 360);
        matcher.setDeviceOrientation(1 + i % 4);
        matcher.setNavigationMode(i % 5 == 0 ? 0 : 1, &view);
        matcher.setGpsTuningParameters(i % 4, 1, 12.5, 3);
      }
    });
    threads.emplace_back([&] {
      while (!stop.load()) {
        std::lock_guard frame(rendererMutex);
        matcher.getCurrentPosition(true);
        matcher.getCurrentSpeed();
        matcher.getGpsAccuracy();
        matcher.getRoadCategory();
        matcher.getDistanceToAdvice();
        MatcherDebugSnapshot snapshot;
        matcher.copyDebugSnapshot(snapshot);
        MercatorPosition point;
        matcher.getNearestRoutePointIndex(point, nullptr);
      }
    });
    threads.emplace_back([&] {
      while (!stop.load()) {
        matcher.onRouteSignaled();
        matcher.rerouteWithTraffic();
        matcher.onRouteTrafficUpdate(1000.0f, 700.0f);
      }
    });
    threads.emplace_back([&] {
      while (!stop.load()) {
        matcher.trafficUpdateCore({1, 2, 3});
      }
    });
    // Navigation starting again and again makes most steps reprocess their entry rather than
    // count it as a good fix: the raw position tells how far the replay got.
    EXPECT_TRUE(eventually([&] { return rawOf(matcher).latitude >= 43.73 + 800 * 0.0001; }));
    // All threads are stopped and joined before shutdown, since each of them calls into the
    // matcher.
    stop.store(true);
    for (std::thread& thread : threads) {
      thread.join();
    }
    // The matcher is shut down inside the scope; the route manager it uses is shut down only after
    // the scope closes.
    matcher.shutdown();
  }
  routes.shutdown();
}

}  // namespace
