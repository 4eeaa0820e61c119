// The harbour drive replayed through the matcher over the Monaco map while the host, a frame,
// the routing side and the traffic side call in from threads of their own.

#include <atomic>
#include <chrono>
#include <thread>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "tests/shared/vxcc/positioning/acceptance/MonacoReplay.h"
#include "tests/support/Eventually.h"

namespace {

using namespace monaco_replay;

// One thread sets modes, headings and the orientation; one reads positions, speed, accuracy
// and debug snapshots under a mutex standing for the renderer's; one publishes, signals and
// reroutes routes; one delivers traffic updates. The replay runs three times to its end.
TEST_F(MonacoReplayTest, HostFrameRoutingAndTrafficThreadsMeetTheHarbourReplay) {
  const std::string log = drivePrefix("harbour") + ".log";
  std::string error;
  const std::shared_ptr<CRoute> route = makeDriveRoute(drivePrefix("harbour"), {}, error);
  ASSERT_NE(route, nullptr) << error;
  std::unique_ptr<RouteManager> routes(RouteManager::createInstance(
      nullptr, "http://routes.example/", "en", "", VxRouterInitParameters{}));
  publishDriveRoute(*routes, route);
  {
    MapMatcher matcher(access.get(), routes.get(), VxRouterInitParameters{}, false);
    matcher.setNavigationMode(1);
    matcher.setMatchedMode(true);
    ASSERT_TRUE(matcher.selectPositioner(MapMatcher::kReplaySource));
    std::atomic<bool> stop{false};
    std::mutex rendererMutex;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      for (int i = 0; !stop.load(); ++i) {
        matcher.setCcpFollowing(i % 2 == 0);
        matcher.setFollowerMode(i % 4);
        matcher.reportNewHeading((i * 37) % 360);
        matcher.setDeviceOrientation(1 + i % 4);
        matcher.setMatchedMode(i % 7 != 0);
        matcher.setGpsTuningParameters(i % 4, 1, 12.5, 3);
        std::this_thread::yield();
      }
    });
    threads.emplace_back([&] {
      while (!stop.load()) {
        std::lock_guard frame(rendererMutex);
        matcher.getCurrentPosition(true);
        matcher.getCurrentSpeed();
        matcher.getGpsAccuracy();
        MatcherDebugSnapshot snapshot;
        matcher.copyDebugSnapshot(snapshot);
      }
    });
    threads.emplace_back([&] {
      while (!stop.load()) {
        publishDriveRoute(*routes, route);
        matcher.onRouteSignaled();
        matcher.rerouteWithTraffic();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    threads.emplace_back([&] {
      while (!stop.load()) {
        matcher.trafficUpdateCore({route->items.front()->tileId});
        matcher.onRouteTrafficUpdate(1000.0f, 700.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(matcher.startPositionReplay(log));
      EXPECT_TRUE(eventually([&] { return replayRanOut(matcher); }, std::chrono::seconds(120)))
          << "round " << round;
    }
    stop.store(true);
    for (std::thread& thread : threads) {
      thread.join();
    }
    matcher.shutdown();
  }
  routes->shutdown();
  std::lock_guard guard(records().mutex);
  EXPECT_FALSE(records().matched.empty());
}

}  // namespace
