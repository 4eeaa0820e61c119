#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/positioning/acceptance/MonacoReplay.h"
#include "tests/shared/vxcc/positioning/following/CurrentAdvice.h"
#include "tests/shared/vxcc/positioning/following/FollowingCalls.h"
#include "tests/shared/vxcc/positioning/matching/MatcherLog.h"
#include "tests/support/Eventually.h"

// A matcher in navigation (mode 1, matched) on the Monaco map and a route manager that routes
// are published through; it computes routes on board only when given the routing files. Each shown
// position and route state is recorded with what the matcher held when it reported them, read on
// the matcher's worker thread.
namespace followed_replay {

using namespace monaco_replay;

// A matched position (slot 14) with the fix it came from and the route following's state.
struct Shown {
  VXMatchedPositionRecord position;
  int64_t fixTime = 0;
  GpsPosition fix;
  // -1 while no route is followed.
  int32_t routeId = -1;
  // The followed route's item the position was matched onto.
  int32_t itemIndex = 0;
  int32_t misses = 0;
  int32_t routesLeft = 0;
};

// A route state (slot 17) with the route's current item.
struct Followed {
  VXRouteState state;
  int32_t routeId = -1;
  int32_t itemIndex = 0;
};

struct Steps {
  std::mutex mutex;
  MapMatcher* matcher = nullptr;
  // Published through the manager when the navigation shows its first position.
  RouteManager* manager = nullptr;
  std::shared_ptr<CRoute> publishOnFirstShown;
  std::vector<Shown> shown;
  std::vector<Followed> followed;
};

inline Steps& steps() {
  static Steps recorded;
  return recorded;
}

inline int32_t followedRouteId(MapMatcher& matcher) {
  const std::shared_ptr<CRoute>& route = matcher.routeFollower().route();
  return route != nullptr ? route->uniqueId : -1;
}

inline void onShown(const VXMatchedPositionRecord& position) {
  onMatched(position);
  MapMatcher& matcher = *steps().matcher;
  std::lock_guard held(matcher.matcherLock());
  Shown shown;
  shown.position = position;
  shown.fix = matcher.rawPosition;
  shown.fixTime = matcher.rawPosition.time;
  shown.routeId = followedRouteId(matcher);
  shown.itemIndex = matcher.routeFollower().currentItemIndex;
  shown.misses = matcher.routeFollower().routeMissCount();
  shown.routesLeft = matcher.routeFollower().routeLeftCount();
  std::shared_ptr<CRoute> route;
  {
    std::lock_guard guard(steps().mutex);
    steps().shown.push_back(shown);
    route = std::move(steps().publishOnFirstShown);
  }
  if (route != nullptr) {
    publishDriveRoute(*steps().manager, route);
  }
}

inline void onFollowed(const VXRouteState& state) {
  onRouteState(state);
  MapMatcher& matcher = *steps().matcher;
  std::lock_guard held(matcher.matcherLock());
  Followed followed{state, followedRouteId(matcher), matcher.routeFollower().currentItemIndex};
  std::lock_guard guard(steps().mutex);
  steps().followed.push_back(followed);
}

class FollowedReplayTest : public MonacoReplayTest {
 protected:
  void SetUp() override {
    MonacoReplayTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(log.start());
    log.stop();
    current_advice::reset();
    following_calls::record();
    VxRouterInitParameters router;
    router.routingConfigPath = routingFiles;
    manager.reset(RouteManager::createInstance(routingFiles.empty() ? nullptr : access.get(),
                                               "http://routes.example/", "en", routeFolder.path(),
                                               router));
    matcher = std::make_unique<MapMatcher>(access.get(), manager.get(), router, false);
    {
      std::lock_guard guard(steps().mutex);
      steps().matcher = matcher.get();
      steps().manager = manager.get();
      steps().publishOnFirstShown = nullptr;
      steps().shown.clear();
      steps().followed.clear();
    }
    auto& registry = VXCallbackRegistry::instance();
    registry.set(kMatchedPositionSlot, &onShown);
    registry.set(kRouteStateSlot, &onFollowed);
    matcher->setMatchedMode(true);
    ASSERT_TRUE(matcher->selectPositioner(MapMatcher::kReplaySource));
  }
  void TearDown() override {
    if (matcher != nullptr) {
      matcher->shutdown();
    }
    if (manager != nullptr) {
      manager->shutdown();
    }
    matcher.reset();
    manager.reset();
    log.stop();
    current_advice::reset();
    MonacoReplayTest::TearDown();
  }

  // Starts navigation mode 1 on the drive's log; the route (when given) is published once the
  // navigation shows its first position. (A route published before it is taken by the
  // standing steps, dropped by the navigation's start and taken again.)
  bool navigate(const std::string& drive, const std::shared_ptr<CRoute>& route) {
    {
      std::lock_guard guard(steps().mutex);
      steps().publishOnFirstShown = route;
    }
    std::lock_guard held(matcher->matcherLock());
    log.start();
    matcher->setNavigationMode(1);
    return matcher->startPositionReplay(drivePrefix(drive) + ".log");
  }

  // Waits until the replay's last entry was taken, untimed; then until its update ended.
  bool replayEnds() {
    const bool ended =
        eventually([&] { return replayRanOut(*matcher); }, std::chrono::seconds(120));
    // The entry is taken before the matcher's lock, which its update holds throughout.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard settled(matcher->matcherLock());
    // The standing worker would fill the log without end.
    log.stop();
    return ended;
  }

  // A drive's path and its true positions by time.
  struct DriveTruth {
    std::vector<DrivePathSegment> path;
    std::map<int64_t, GpsPosition> at;
  };
  static bool readDriveTruth(const std::string& drive, DriveTruth& truth) {
    std::string error;
    std::vector<GpsPosition> positions;
    if (!readDrivePath(drivePrefix(drive) + ".path", truth.path, error) ||
        !readDriveLog(drivePrefix(drive) + ".truth.log", positions, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    for (const GpsPosition& position : positions) {
      truth.at.emplace(position.time, position);
    }
    return true;
  }

  std::vector<Shown> shown() {
    std::lock_guard guard(steps().mutex);
    return steps().shown;
  }
  std::vector<Followed> followed() {
    std::lock_guard guard(steps().mutex);
    return steps().followed;
  }

  // The routing files of the manager's on-board solver, set before SetUp; none when empty.
  std::string routingFiles;
  // The matcher's log, written while a replay runs.
  MatcherLog log;
  ScratchFolder routeFolder;
  std::unique_ptr<RouteManager> manager;
  std::unique_ptr<MapMatcher> matcher;
};

}  // namespace followed_replay
