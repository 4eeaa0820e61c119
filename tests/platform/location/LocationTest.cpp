#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/location/LocationManager.h"
#include "platform/runloop/MainLoop.h"

using namespace platform;

TEST(Location, HaversineOnTheMeanEarthSphere) {
  const Location origin{0, 0};
  EXPECT_NEAR(origin.distanceFrom(Location{0, 1}), 111195.08, 0.01);
  const Location monaco{43.7, 7.4};
  EXPECT_EQ(monaco.distanceFrom(monaco), 0);
  EXPECT_NEAR(origin.distanceFrom(Location{0, 180}), 6371008.8 * 3.141592653589793, 1e-3);
}

namespace {

struct RecordingDelegate : LocationManagerDelegate {
  std::vector<std::string> events;
  void locationManagerDidUpdate(LocationManager&, const Location& location,
                                const std::optional<Location>& previous) override {
    events.push_back("update " + std::to_string(location.latitude) + " from " +
                     (previous ? std::to_string(previous->latitude) : std::string("none")));
  }
  void locationManagerDidFail(LocationManager&, int code) override {
    events.push_back("fail " + std::to_string(code));
  }
};

}  // namespace

TEST(LocationManager, InjectedFixesReachTheDelegateOnTheMainLoopInOrder) {
  MainLoop::bindToCurrentThread();
  RecordingDelegate delegate;
  LocationManager manager;
  manager.setDelegate(&delegate);
  manager.deliverFix({9, 9});  // not updating yet: dropped
  manager.requestWhenInUseAuthorization();
  EXPECT_TRUE(manager.authorizationRequested());
  LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
  EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::AuthorizedWhenInUse);
  manager.startUpdatingLocation();
  manager.deliverFix({1, 0});
  manager.deliverFix({2, 0});
  manager.deliverFailure(1);
  EXPECT_TRUE(delegate.events.empty());
  MainLoop::runOnce();
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"update 1.000000 from none",
                                                       "update 2.000000 from 1.000000", "fail 1"}));
  EXPECT_EQ(manager.location(), (Location{2, 0}));
  manager.stopUpdatingLocation();
  manager.deliverFix({3, 0});
  MainLoop::runOnce();
  EXPECT_EQ(delegate.events.size(), 3u);
}

TEST(LocationManager, FixesForAManagerThatIsGoneAreDropped) {
  MainLoop::bindToCurrentThread();
  RecordingDelegate delegate;
  {
    LocationManager manager;
    manager.setDelegate(&delegate);
    manager.startUpdatingLocation();
    manager.deliverFix({1, 0});
  }
  MainLoop::runOnce();
  EXPECT_TRUE(delegate.events.empty());
}

TEST(LocationManager, FixesFromAnotherThreadArriveOnTheMainThreadInOrder) {
  MainLoop::bindToCurrentThread();
  RecordingDelegate delegate;
  LocationManager manager;
  manager.setDelegate(&delegate);
  manager.startUpdatingLocation();
  std::thread source([&] {
    for (int i = 1; i <= 20; ++i) {
      manager.deliverFix({static_cast<double>(i), 0});
    }
  });
  source.join();
  ASSERT_TRUE(
      MainLoop::runUntil([&] { return delegate.events.size() == 20; }, std::chrono::seconds(30)));
  EXPECT_EQ(delegate.events.front(), "update 1.000000 from none");
  EXPECT_EQ(delegate.events.back(), "update 20.000000 from 19.000000");
}
