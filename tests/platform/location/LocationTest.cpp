/*
 * Tests Location::distanceFrom and LocationManager on its own: its settings, delivery of injected
 * positions and failures, and authorization changes. deliverFix accepts positions only while
 * updating or significant-change monitoring is on, and queues them for the main loop. The loop
 * hands them to the delegate in order, together with the previously delivered position.
 * Authorization status is static, and a change is reported once to the delegate of each manager
 * still alive when the loop runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/location/LocationManager.h"
#include "platform/runloop/MainLoop.h"

using namespace platform;

// A degree along the equator is 6371008.8 × π / 180 ≈ 111195.08 m; the antipodal pair gives half
// that circle, and a point measured against itself gives exactly 0.
TEST(Location, HaversineOnTheMeanEarthSphere) {
  const Location origin{0, 0};
  EXPECT_NEAR(origin.distanceFrom(Location{0, 1}), 111195.08, 0.01);
  const Location monaco{43.7, 7.4};
  EXPECT_EQ(monaco.distanceFrom(monaco), 0);
  EXPECT_NEAR(origin.distanceFrom(Location{0, 180}), 6371008.8 * 3.141592653589793, 1e-3);
}

namespace {

// Turns each callback into a string that includes the previous position's latitude or none, so
// order and the previous argument are checked together.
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
  // The request is recorded by authorizationRequested; the status itself is set through the static
  // setAuthorizationStatus.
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
  // Both positions and the failure arrive in posting order; the first has no previous position,
  // and the second gets the first as its previous.
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"update 1.000000 from none",
                                                       "update 2.000000 from 1.000000", "fail 1"}));
  EXPECT_EQ(manager.location(), (Location{2, 0}));
  manager.stopUpdatingLocation();
  // After stopUpdatingLocation new positions are dropped, so the count stays at three.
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
  // The manager was destroyed while its position was still queued, and running the loop afterwards
  // must not reach its delegate.
  MainLoop::runOnce();
  EXPECT_TRUE(delegate.events.empty());
}

TEST(LocationManager, FixesFromAnotherThreadArriveOnTheMainThreadInOrder) {
  MainLoop::bindToCurrentThread();
  RecordingDelegate delegate;
  LocationManager manager;
  manager.setDelegate(&delegate);
  manager.startUpdatingLocation();
  // Twenty positions are posted from another thread; the first having no previous and the last
  // following 19 shows they arrive in posting order.
  std::thread source([&] {
    for (int i = 1; i <= 20; ++i) {
      manager.deliverFix({static_cast<double>(i), 0});
    }
  });
  source.join();
  // runUntil keeps running the loop until all 20 have arrived, giving up after 30 seconds.
  ASSERT_TRUE(
      MainLoop::runUntil([&] { return delegate.events.size() == 20; }, std::chrono::seconds(30)));
  EXPECT_EQ(delegate.events.front(), "update 1.000000 from none");
  EXPECT_EQ(delegate.events.back(), "update 20.000000 from 19.000000");
}

TEST(LocationManager, SettingsAreStoredAndReadBack) {
  LocationManager manager;
  // Defaults: no distance filter, heading filter 1.0, automatic pausing on, activity other, and
  // neither heading updates nor significant-change monitoring.
  EXPECT_EQ(manager.distanceFilter(), LocationManager::kDistanceFilterNone);
  EXPECT_EQ(manager.headingFilter(), 1.0);
  EXPECT_TRUE(manager.pausesLocationUpdatesAutomatically());
  EXPECT_EQ(manager.activityType(), LocationManager::kActivityOther);
  EXPECT_FALSE(manager.isUpdatingHeading());
  EXPECT_FALSE(manager.isMonitoringSignificantLocationChanges());

  manager.setDistanceFilter(500.0);
  manager.setHeadingFilter(5.0);
  manager.setPausesLocationUpdatesAutomatically(false);
  manager.setActivityType(LocationManager::kActivityFitness);
  manager.setDesiredAccuracy(LocationManager::kAccuracyBest);
  manager.startUpdatingHeading();
  manager.startMonitoringSignificantLocationChanges();
  EXPECT_EQ(manager.distanceFilter(), 500.0);
  EXPECT_EQ(manager.headingFilter(), 5.0);
  EXPECT_FALSE(manager.pausesLocationUpdatesAutomatically());
  // kActivityFitness reads back as 3.
  EXPECT_EQ(manager.activityType(), 3);
  EXPECT_EQ(manager.desiredAccuracy(), LocationManager::kAccuracyBest);
  EXPECT_TRUE(manager.isUpdatingHeading());
  EXPECT_TRUE(manager.isMonitoringSignificantLocationChanges());
  EXPECT_FALSE(manager.isUpdating()) << "each kind of update is switched on its own";
  manager.stopUpdatingHeading();
  manager.stopMonitoringSignificantLocationChanges();
  EXPECT_FALSE(manager.isUpdatingHeading());
  EXPECT_FALSE(manager.isMonitoringSignificantLocationChanges());
}

TEST(LocationManager, SignificantChangeMonitoringTakesFixesWithoutUpdating) {
  MainLoop::bindToCurrentThread();
  RecordingDelegate delegate;
  LocationManager manager;
  manager.setDelegate(&delegate);
  manager.startMonitoringSignificantLocationChanges();
  // Significant-change monitoring alone admits positions, and the first one arrives with none as
  // its previous.
  manager.deliverFix({4, 0});
  MainLoop::runOnce();
  EXPECT_EQ(delegate.events, std::vector<std::string>{"update 4.000000 from none"});
  manager.stopMonitoringSignificantLocationChanges();
  manager.deliverFix({5, 0});
  MainLoop::runOnce();
  // Once monitoring stops, the next position is dropped.
  EXPECT_EQ(delegate.events.size(), 1u);
}

namespace {

// Adds a record of each reported authorization status and of the manager it was reported for, on
// top of the update and failure events.
struct AuthorizationDelegate : RecordingDelegate {
  std::vector<AuthorizationStatus> statuses;
  std::vector<LocationManager*> managers;
  void locationManagerDidChangeAuthorization(LocationManager& manager,
                                             AuthorizationStatus status) override {
    statuses.push_back(status);
    managers.push_back(&manager);
  }
};

}  // namespace

TEST(LocationManager, AnAuthorizationChangeReachesEveryLiveManagersDelegateOnTheMainLoop) {
  MainLoop::bindToCurrentThread();
  // The status is process-wide, so the test resets it and drains the loop first, keeping a change
  // left by an earlier test out of the counts.
  LocationManager::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
  MainLoop::runOnce();
  AuthorizationDelegate first;
  AuthorizationDelegate second;
  LocationManager a;
  a.setDelegate(&first);
  auto b = std::make_unique<LocationManager>();
  b->setDelegate(&second);

  LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
  EXPECT_TRUE(first.statuses.empty()) << "reported on the main loop";
  MainLoop::runOnce();
  EXPECT_EQ(first.statuses,
            std::vector<AuthorizationStatus>{AuthorizationStatus::AuthorizedWhenInUse})
      << "an unchanged status is not reported again";
  // The delegate receives the manager it is attached to, here a.
  EXPECT_EQ(first.managers, std::vector<LocationManager*>{&a});
  EXPECT_EQ(second.statuses.size(), 1u);

  // A manager gone before the main loop runs hears nothing, and nothing touches it.
  LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
  b.reset();
  MainLoop::runOnce();
  EXPECT_EQ(first.statuses.back(), AuthorizationStatus::Denied);
  EXPECT_EQ(second.statuses.size(), 1u);
  // Restores NotDetermined and delivers it, so later tests start from the same status.
  LocationManager::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
  MainLoop::runOnce();
}
