/*
 * Exercises LocationDevice, the shared source that checks incoming positions and headings and
 * hands them to LocationManager instances through the main run loop. deliverFix and deliverHeading
 * return false for values that are not finite or are out of range, writing the reason to stderr,
 * and they deliver nothing while services are disabled. Accepted values wait until
 * MainLoop::runOnce, then reach only the managers started for that kind of update at that moment.
 * The test class binds the main loop to the test thread and switches services back on afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/location/LocationDevice.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/MainLoop.h"

using namespace platform;

namespace {

// Records every callback in arrival order, so tests can compare exactly what each manager's
// delegate received.
struct FixRecorder : LocationManagerDelegate {
  std::vector<Location> fixes;
  std::vector<int> failures;
  std::vector<Heading> headings;
  void locationManagerDidUpdateHeading(LocationManager&, const Heading& heading) override {
    headings.push_back(heading);
  }
  void locationManagerDidUpdate(LocationManager&, const Location& location,
                                const std::optional<Location>&) override {
    fixes.push_back(location);
  }
  void locationManagerDidFail(LocationManager&, int code) override { failures.push_back(code); }
};

class LocationDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { MainLoop::bindToCurrentThread(); }
  // Services are a process-wide switch; turning them back on here keeps a failing test from
  // silencing the tests after it.
  void TearDown() override { LocationDevice::setServicesEnabled(true); }
};

}  // namespace

// A Location built from two coordinates marks accuracy, course, speed and timestamp as unknown
// with negative values, and two such Locations compare equal.
TEST(Location, APositionOfTwoDegreesCarriesNoFixValues) {
  const Location spot{43.7, 7.4};
  EXPECT_LT(spot.horizontalAccuracy, 0);
  EXPECT_LT(spot.verticalAccuracy, 0);
  EXPECT_LT(spot.course, 0);
  EXPECT_LT(spot.speed, 0);
  EXPECT_LT(spot.timestamp, 0);
  EXPECT_EQ(spot, (Location{43.7, 7.4}));
}

TEST_F(LocationDeviceTest, AFixReachesEveryManagerTakingFixesWithAllItsValues) {
  FixRecorder updating;
  FixRecorder monitoring;
  FixRecorder idle;
  LocationManager a;
  LocationManager b;
  LocationManager c;
  a.setDelegate(&updating);
  b.setDelegate(&monitoring);
  c.setDelegate(&idle);
  a.startUpdatingLocation();
  b.startMonitoringSignificantLocationChanges();

  // Every field gets a distinct value, so the comparison at the end proves that none is dropped or
  // reset on the way.
  const Location fix{.latitude = 43.737,
                     .longitude = 7.425,
                     .horizontalAccuracy = 10,
                     .verticalAccuracy = 4,
                     .altitude = -2.5,
                     .course = 90,
                     .speed = 1.5,
                     .timestamp = 1.7e9};
  ASSERT_TRUE(LocationDevice::deliverFix(fix));
  LocationDevice::deliverFailure(2);
  EXPECT_TRUE(updating.fixes.empty()) << "delivered on the main run loop";
  // One pass of the main loop delivers both the queued position and the queued failure code 2.
  MainLoop::runOnce();
  EXPECT_EQ(updating.fixes, std::vector<Location>{fix});
  EXPECT_EQ(monitoring.fixes, std::vector<Location>{fix});
  EXPECT_EQ(updating.failures, std::vector<int>{2});
  // Manager c was never started, so neither positions nor failures reach its delegate.
  EXPECT_TRUE(idle.fixes.empty());
  EXPECT_TRUE(idle.failures.empty());
  // The manager also keeps the last delivered position as location().
  EXPECT_EQ(a.location(), fix);
}

TEST_F(LocationDeviceTest, FixesNoReceiverCouldGiveAreRefusedWithALogLine) {
  FixRecorder recorder;
  LocationManager manager;
  manager.setDelegate(&recorder);
  manager.startUpdatingLocation();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Each refused value is paired with the phrase its log line must contain: latitude beyond ±90,
  // longitude beyond ±180, and NaN or infinity in the coordinates, the accuracy or the speed.
  const struct {
    Location fix;
    const char* reason;
  } cases[] = {
      {{91, 0}, "latitude outside ±90"},
      {{-90.5, 0}, "latitude outside ±90"},
      {{0, 181}, "longitude outside ±180"},
      {{0, -180.01}, "longitude outside ±180"},
      {{nan, 7}, "not finite"},
      {{43, inf}, "not finite"},
      {{-inf, 7}, "not finite"},
      {{.latitude = 43, .longitude = 7, .horizontalAccuracy = nan}, "not finite"},
      {{.latitude = 43, .longitude = 7, .speed = inf}, "not finite"},
  };
  for (const auto& [fix, reason] : cases) {
    // stderr is captured separately for each case, so each log line is checked against its own
    // reason.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LocationDevice::deliverFix(fix));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("LocationDevice: fix"), std::string::npos) << log;
    EXPECT_NE(log.find(reason), std::string::npos) << log;
  }
  // The edges themselves are real places.
  for (const Location& edge : {Location{90, 180}, Location{-90, -180}, Location{0, 0}}) {
    EXPECT_TRUE(LocationDevice::deliverFix(edge));
  }
  MainLoop::runOnce();
  // Refused values never queued anything, so only the three boundary positions arrive, in the
  // order they were sent.
  EXPECT_EQ(recorder.fixes,
            (std::vector<Location>{Location{90, 180}, Location{-90, -180}, Location{0, 0}}));
}

TEST_F(LocationDeviceTest, WithServicesOffTheDeviceDeliversNothing) {
  EXPECT_TRUE(LocationDevice::servicesEnabled());
  FixRecorder recorder;
  LocationManager manager;
  manager.setDelegate(&recorder);
  manager.startUpdatingLocation();
  LocationDevice::setServicesEnabled(false);
  EXPECT_FALSE(LocationDevice::servicesEnabled());
  // While services are off, both the position and the failure below are swallowed.
  EXPECT_FALSE(LocationDevice::deliverFix({43, 7}));
  LocationDevice::deliverFailure(1);
  MainLoop::runOnce();
  EXPECT_TRUE(recorder.fixes.empty());
  EXPECT_TRUE(recorder.failures.empty());
  LocationDevice::setServicesEnabled(true);
  EXPECT_TRUE(LocationDevice::deliverFix({43, 7}));
  MainLoop::runOnce();
  // Only the position sent after re-enabling arrives; the one refused earlier is not held back for
  // later delivery.
  EXPECT_EQ(recorder.fixes.size(), 1u);
}

TEST_F(LocationDeviceTest, AHeadingReachesOnlyTheManagersUpdatingHeadingsOnTheMainLoop) {
  FixRecorder compass;
  FixRecorder positionsOnly;
  FixRecorder stoppedBeforeDelivery;
  LocationManager a;
  LocationManager b;
  LocationManager c;
  a.setDelegate(&compass);
  b.setDelegate(&positionsOnly);
  c.setDelegate(&stoppedBeforeDelivery);
  a.startUpdatingHeading();
  b.startUpdatingLocation();
  c.startUpdatingHeading();

  // A negative headingAccuracy is still accepted and delivered like any other heading.
  const Heading north{.magneticHeading = 358.5, .trueHeading = 0.5, .headingAccuracy = 5};
  const Heading calibrating{.magneticHeading = 90, .trueHeading = 0, .headingAccuracy = -1};
  ASSERT_TRUE(LocationDevice::deliverHeading(north));
  ASSERT_TRUE(LocationDevice::deliverHeading(calibrating));
  // Stopping before the loop runs is enough to keep c from receiving the headings already queued.
  c.stopUpdatingHeading();
  EXPECT_TRUE(compass.headings.empty()) << "delivered on the main run loop";
  EXPECT_FALSE(a.heading().has_value());
  MainLoop::runOnce();
  EXPECT_EQ(compass.headings, (std::vector<Heading>{north, calibrating}));
  // heading() holds the last delivered heading and stays empty for managers that were not updating
  // headings; headings also never reach the location callback.
  EXPECT_EQ(a.heading(), calibrating);
  EXPECT_TRUE(positionsOnly.headings.empty());
  EXPECT_FALSE(b.heading().has_value());
  EXPECT_TRUE(stoppedBeforeDelivery.headings.empty());
  EXPECT_TRUE(compass.fixes.empty());
}

TEST_F(LocationDeviceTest, HeadingsThatAreNotFiniteAreRefusedWithALogLine) {
  FixRecorder recorder;
  LocationManager manager;
  manager.setDelegate(&recorder);
  manager.startUpdatingHeading();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Heading cases[] = {
      {.magneticHeading = nan, .trueHeading = 10, .headingAccuracy = 5},
      {.magneticHeading = 10, .trueHeading = inf, .headingAccuracy = 5},
      {.magneticHeading = 10, .trueHeading = 10, .headingAccuracy = -inf},
  };
  for (const Heading& heading : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LocationDevice::deliverHeading(heading));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("LocationDevice: heading"), std::string::npos) << log;
    EXPECT_NE(log.find("not finite"), std::string::npos) << log;
  }
  // Even a finite heading is refused while services are off.
  LocationDevice::setServicesEnabled(false);
  EXPECT_FALSE(LocationDevice::deliverHeading({.headingAccuracy = 5}));
  LocationDevice::setServicesEnabled(true);
  MainLoop::runOnce();
  // None of the refused headings reaches the delegate or sets heading().
  EXPECT_TRUE(recorder.headings.empty());
  EXPECT_FALSE(manager.heading().has_value());
}
