// The kit's positioner over the location manager stand-in and the application's
// notifications, without the engine: its creation, the location manager it runs, the
// orientation it reports, and the engine's accuracy and elevation reports reaching its
// delegate. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSAltimeter.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "platform/application/Application.h"
#include "platform/location/LocationDevice.h"
#include "platform/runloop/MainLoop.h"
#include "platform/sensors/Altimeter.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"
#include "tests/TSMapsFramework/TSMaps/Service/PositionerTestSupport.h"

namespace {

using platform::Application;
using platform::AuthorizationStatus;
using platform::LocationManager;

// Gives every test the same start: location authorisation not yet decided and status bar
// orientation 1. pump() then runs whatever those settings queued on the main thread, so none of it
// lands inside a test.
class PositionerServiceTest : public KitServiceFixture {
 protected:
  void SetUp() override {
    KitServiceFixture::SetUp();
    // Leaving authorisation undetermined is what makes a new location manager ask for when-in-use
    // permission, as StartingRunsOneConfiguredLocationManager expects.
    LocationManager::setAuthorizationStatus(AuthorizationStatus::NotDetermined);
    // The positioner reports this orientation when it is created, so the creation test expects
    // exactly one "VX_ReportNewDeviceOrientation 1" line.
    Application::shared().setStatusBarOrientation(1);
    pump();
  }
  // The shared instance is released before the base teardown. The next getter call then builds a
  // fresh positioner, and a released one stops reacting to application notifications, as the
  // memory-warning test shows.
  void TearDown() override {
    TSPositionerService::releaseSharedInstanceForTesting();
    KitServiceFixture::TearDown();
  }
  // Runs what is queued on the main thread now.
  static void pump() { platform::MainLoop::runOnce(); }
  // Fires the engine's accuracy callback straight away on the calling thread, through the registry
  // slot the positioner fills when it is created.
  static void invokeAccuracy(int level) {
    VXCallbackRegistry::instance().invoke<VXGpsAccuracyChangedCallback>(kGpsAccuracyChangedSlot,
                                                                        level);
  }
  // Counts log entries that report the given engine orientation. The leading tab and trailing
  // newline make each match a whole entry, so a 1 never matches inside a longer number such as 12.
  std::size_t orientationLines(int engineOrientation) {
    return countOf(apiLog(),
                   "\tVX_ReportNewDeviceOrientation " + std::to_string(engineOrientation) + "\n");
  }
};

// Nothing is registered before the first sharedInstance() call. Creating it registers both engine
// slots, sends the fixture's orientation once, and leaves every setting at its default with no
// location manager.
TEST_F(PositionerServiceTest, CreationReportsTheOrientationAndRegistersBothEngineReports) {
  ASSERT_FALSE(VXCallbackRegistry::instance().isSet(kGpsAccuracyChangedSlot));
  const auto positioner = TSPositionerService::sharedInstance();
  // A second call returns the same pointer, so the creation effects below happen only once.
  EXPECT_EQ(TSPositionerService::sharedInstance(), positioner) << "one shared instance";
  EXPECT_EQ(orientationLines(1), 1u);
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kGpsAccuracyChangedSlot));
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kTerrainTileForPositionDownloadedSlot));
  EXPECT_EQ(positioner->reportedInterfaceOrientation(), 1);
  EXPECT_FALSE(positioner->worksInBackground());
  EXPECT_EQ(positioner->positionerMode(), 0);
  EXPECT_TRUE(positioner->automaticLocationUpdatePause());
  EXPECT_EQ(positioner->activityType(), 0);
  EXPECT_EQ(positioner->locationManager(), nullptr) << "updates start only when asked";
  EXPECT_TRUE(positioner->elevationRequests().empty());
}

// One start builds a manager with 1-unit distance and heading filters and best accuracy, and runs
// both position and heading updates.
TEST_F(PositionerServiceTest, StartingRunsOneConfiguredLocationManager) {
  const auto positioner = TSPositionerService::sharedInstance();
  positioner->startLocationUpdate();
  const LocationManager* manager = positioner->locationManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->distanceFilter(), 1.0);
  EXPECT_EQ(manager->headingFilter(), 1.0);
  EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyBest);
  EXPECT_TRUE(manager->isUpdating());
  EXPECT_TRUE(manager->isUpdatingHeading());
  EXPECT_EQ(manager->activityType(), 3);
  EXPECT_TRUE(manager->authorizationRequested()) << "when-in-use asked while undetermined";
  EXPECT_TRUE(manager->pausesLocationUpdatesAutomatically());
  // Starting again reuses the running manager rather than replacing it.
  positioner->startLocationUpdate();
  EXPECT_EQ(positioner->locationManager(), manager) << "a second start keeps the manager";

  positioner->setActivityType(2);
  positioner->setAutomaticLocationUpdatePause(false);
  EXPECT_EQ(positioner->activityType(), 2);
  EXPECT_EQ(manager->activityType(), 2);
  EXPECT_FALSE(manager->pausesLocationUpdatesAutomatically());

  // Significant-change monitoring runs on the same manager. It stops the standard and heading
  // updates and widens the distance filter from 1 to 500.
  positioner->startSignificantLocationUpdate();
  EXPECT_FALSE(manager->isUpdating());
  EXPECT_FALSE(manager->isUpdatingHeading());
  EXPECT_EQ(manager->distanceFilter(), 500.0);
  EXPECT_TRUE(manager->isMonitoringSignificantLocationChanges());
  positioner->cancelSignificantLocationUpdate();
  EXPECT_FALSE(manager->isMonitoringSignificantLocationChanges());

  // Cancelling drops the manager. A second cancel is harmless, and significant-change monitoring
  // with no manager creates none.
  positioner->cancelLocationUpdate();
  EXPECT_EQ(positioner->locationManager(), nullptr);
  positioner->cancelLocationUpdate();
  positioner->startSignificantLocationUpdate();
  EXPECT_EQ(positioner->locationManager(), nullptr) << "significant changes need a manager";

  // Authorised already: a new manager asks nothing, and keeps the pausing last set.
  LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
  // The new manager comes up with pausing off, because the positioner keeps the
  // setLocationUpdatePause value itself rather than only in the old manager.
  positioner->startLocationUpdate();
  EXPECT_FALSE(positioner->locationManager()->authorizationRequested());
  EXPECT_FALSE(positioner->locationManager()->pausesLocationUpdatesAutomatically());
}

// Going to the background drops the manager unless worksInBackground is set. The foreground
// restarts only updates that were running, so after an explicit cancel it starts nothing.
TEST_F(PositionerServiceTest, BackgroundAndModeStopUpdatesAndTheForegroundStartsThemAgain) {
  const auto positioner = TSPositionerService::sharedInstance();
  positioner->startLocationUpdate();
  Application::shared().enterBackground();
  EXPECT_EQ(positioner->locationManager(), nullptr);
  Application::shared().enterForeground();
  ASSERT_NE(positioner->locationManager(), nullptr);
  EXPECT_TRUE(positioner->locationManager()->isUpdating());

  positioner->setWorksInBackground(true);
  Application::shared().enterBackground();
  EXPECT_NE(positioner->locationManager(), nullptr) << "kept while it works in the background";
  positioner->cancelLocationUpdate();
  Application::shared().enterForeground();
  EXPECT_EQ(positioner->locationManager(), nullptr) << "nor started by the foreground";
  positioner->setWorksInBackground(false);

  // After the cancel above there is no manager, yet setting mode 0 creates one.
  positioner->setPositionerMode(0);
  ASSERT_NE(positioner->locationManager(), nullptr);
  const_cast<LocationManager*>(positioner->locationManager())->deliverFix({43.73, 7.42});
  pump();
  EXPECT_EQ(positioner->currentCoordinate(), (platform::Location{43.73, 7.42}));
  // Mode 1 drops the manager, and with no manager the current coordinate falls back to {0, 0}.
  // Mode 7 behaves the same way.
  positioner->setPositionerMode(1);
  EXPECT_EQ(positioner->locationManager(), nullptr);
  EXPECT_EQ(positioner->currentCoordinate(), (platform::Location{0, 0}));
  positioner->setPositionerMode(7);
  EXPECT_EQ(positioner->locationManager(), nullptr);
  EXPECT_EQ(positioner->currentCoordinate(), (platform::Location{0, 0})) << "no manager, no fix";
}

// Each step reports an interface orientation and gives the engine orientation expected in the log,
// with 0 meaning no line at all. For example, 2 sends 3; repeating 2 sends nothing; 0, 5 and
// INT_MIN send nothing; 3 sends 2. The final 1 is sent again because the step before it was 4.
TEST_F(PositionerServiceTest, OnlyChangedOrientationsReachTheEngineMapped) {
  const auto positioner = TSPositionerService::sharedInstance();
  struct Step {
    int interfaceOrientation;
    int engineOrientation;  // 0: nothing sent
  };
  for (const Step step : {Step{2, 3}, Step{2, 0}, Step{0, 0}, Step{3, 2}, Step{5, 0},
                          Step{INT_MIN, 0}, Step{4, 4}, Step{1, 1}}) {
    // Slicing the log at its length before the call isolates what this one report added.
    const std::string before = apiLog();
    positioner->reportDeviceOrientation(step.interfaceOrientation);
    const std::string added = apiLog().substr(before.size());
    // The reported value is stored even when nothing reaches the engine.
    EXPECT_EQ(positioner->reportedInterfaceOrientation(), step.interfaceOrientation);
    if (step.engineOrientation == 0) {
      EXPECT_EQ(countOf(added, "VX_ReportNewDeviceOrientation"), 0u) << step.interfaceOrientation;
    } else {
      EXPECT_EQ(countOf(added, "VX_ReportNewDeviceOrientation"), 1u) << step.interfaceOrientation;
      // ends_with also proves the mapped line is the last thing this call logged.
      EXPECT_TRUE(added.ends_with("\tVX_ReportNewDeviceOrientation " +
                                  std::to_string(step.engineOrientation) + "\n"))
          << added;
    }
  }
  // The status bar's changes arrive through the application's notification.
  const std::size_t landscapes = orientationLines(2);
  // A status bar change reaches the positioner through the application's notification. The mapping
  // is the same as for direct reports: 3 goes to the engine as 2.
  Application::shared().setStatusBarOrientation(3);
  EXPECT_EQ(orientationLines(2), landscapes + 1);
  EXPECT_EQ(positioner->reportedInterfaceOrientation(), 3);
}

// While the positioner exists, one memory warning gives one VX_ClearMemory. After release, neither
// a warning nor a return to the foreground adds another.
TEST_F(PositionerServiceTest, AMemoryWarningClearsTheEnginesMemoryWhileTheServiceLives) {
  TSPositionerService::sharedInstance();
  Application::shared().receiveMemoryWarning();
  EXPECT_EQ(countOf(apiLog(), "\tVX_ClearMemory\n"), 1u);
  TSPositionerService::releaseSharedInstanceForTesting();
  Application::shared().receiveMemoryWarning();
  Application::shared().enterForeground();
  EXPECT_EQ(countOf(apiLog(), "\tVX_ClearMemory\n"), 1u) << "no longer observed";
}

// The positioner passes the engine's accuracy level to the delegate synchronously, on whichever
// thread fires the callback.
TEST_F(PositionerServiceTest, TheAccuracyReportRunsOnTheCallingThread) {
  const auto positioner = TSPositionerService::sharedInstance();
  const auto delegate = std::make_shared<RecordingPositionerDelegate>();
  positioner->setDelegate(delegate);
  // The thread is joined before any assertion, so engineThread is set and the delegate has already
  // run by the time it is checked.
  std::thread::id engineThread;
  std::thread([&] {
    engineThread = std::this_thread::get_id();
    invokeAccuracy(2);
  }).join();
  ASSERT_EQ(delegate->levels, std::vector<int>{2});
  EXPECT_EQ(delegate->accuracyThreads.front(), engineThread);
  // Levels outside 1 to 3 pass through the kit's table as they are.
  invokeAccuracy(-1);
  invokeAccuracy(99);
  EXPECT_EQ(delegate->levels, (std::vector<int>{2, -1, 99}));
  EXPECT_NE(kitLog().find("gpsAccuracyChangedCallback: 2"), std::string::npos);

  // A delegate that answers false to respondsTo... is never called. A warning line is logged
  // instead.
  const auto silent = std::make_shared<RecordingPositionerDelegate>(false);
  positioner->setDelegate(silent);
  invokeAccuracy(3);
  EXPECT_TRUE(silent->levels.empty());
  EXPECT_NE(kitLog().find("[WARNING]"), std::string::npos);
  EXPECT_NE(kitLog().find("gpsAccuracyChangedCallback: invalid delegate"), std::string::npos);
  // With the delegate cleared and the instance released, the slot still fires. The callback finds
  // no instance and only logs.
  positioner->setDelegate({});
  TSPositionerService::releaseSharedInstanceForTesting();
  invokeAccuracy(1);
  EXPECT_NE(kitLog().find("gpsAccuracyChangedCallback: null selfObject."), std::string::npos);
}

// An authorisation change reaches the delegate only after a pump, because the report is queued on
// the main thread.
TEST_F(PositionerServiceTest, AuthorisationChangesReachTheDelegateOnTheMainThread) {
  const auto positioner = TSPositionerService::sharedInstance();
  const auto delegate = std::make_shared<RecordingPositionerDelegate>();
  positioner->setDelegate(delegate);
  positioner->startLocationUpdate();
  LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
  EXPECT_TRUE(delegate->statuses.empty());
  pump();
  EXPECT_EQ(delegate->statuses, std::vector<int>{1});
  EXPECT_NE(kitLog().find("positionerDidChangeAuthorizationStatus: 1"), std::string::npos);

  // After the delegate is replaced, the first one gets nothing more, and the non-responding
  // replacement produces only a warning line.
  positioner->setDelegate(std::make_shared<RecordingPositionerDelegate>(false));
  LocationManager::setAuthorizationStatus(AuthorizationStatus::Denied);
  pump();
  EXPECT_NE(kitLog().find("positionerDidChangeAuthorizationStatus: invalid delegate"),
            std::string::npos);
  EXPECT_EQ(delegate->statuses, std::vector<int>{1});
}

// Requests the engine cannot answer all fail, in request order, after a pump. Here that means no
// engine is started, a NaN latitude, and an out-of-range point. None of them stays pending.
TEST_F(PositionerServiceTest, ElevationRequestsTheEngineCannotAnswerFailAndKeepNothing) {
  const auto positioner = TSPositionerService::sharedInstance();
  const auto delegate = std::make_shared<RecordingPositionerDelegate>();
  positioner->setDelegate(delegate);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  positioner->requestElevationAtCoordinate({43.74, 7.427});
  positioner->requestElevationAtCoordinate({nan, 7.4});
  positioner->requestElevationAtCoordinate({91, 181});
  EXPECT_TRUE(delegate->elevations.empty()) << "answered on the main queue";
  pump();
  ASSERT_EQ(delegate->elevations.size(), 3u);
  for (const auto& elevation : delegate->elevations) {
    EXPECT_FALSE(elevation.retrieved);
  }
  EXPECT_EQ(delegate->elevations[2].coordinate, (platform::Location{91, 181}));
  EXPECT_TRUE(positioner->elevationRequests().empty());
  // A tile nobody asked for changes nothing.
  VXCallbackRegistry::instance().invoke<VXTerrainTileDownloadedCallback>(
      kTerrainTileForPositionDownloadedSlot, 12345, 1);
  pump();
  EXPECT_EQ(delegate->elevations.size(), 3u);
  EXPECT_TRUE(positioner->elevationRequests().empty());
}

// The device's fixes and failures reach the engine first, then the delegate; a delegate that
// does not answer gets a warning line instead. Without the engine the position answers are
// its failure values.
TEST_F(PositionerServiceTest, FixesAndFailuresGoToTheEngineThenToTheDelegate) {
  const auto positioner = TSPositionerService::sharedInstance();
  const auto listening = std::make_shared<RecordingPositionerDelegate>();
  positioner->setDelegate(listening);
  positioner->startLocationUpdate();
  const platform::Location fix{.latitude = 43.73,
                               .longitude = 7.42,
                               .horizontalAccuracy = 10,
                               .verticalAccuracy = 4,
                               .altitude = 120,
                               .course = 90,
                               .speed = 3};
  // Delivery succeeds because startLocationUpdate left a manager running to receive it.
  ASSERT_TRUE(platform::LocationDevice::deliverFix(fix));
  platform::LocationDevice::deliverFailure(2);
  pump();
  EXPECT_EQ(listening->locations, std::vector<platform::Location>{fix});
  EXPECT_EQ(listening->failures, std::vector<int>{2});
  const std::string engine = apiLog();
  // The engine line gives the fix's fields in this order: longitude, latitude, course, speed,
  // horizontal accuracy, vertical accuracy, altitude. Here that is 7.42 43.73 90 3 10 4 120.
  EXPECT_EQ(countOf(engine, "\tVX_ReportNewPosition 7.42 43.73 90 3 10 4 120\n"), 1u);
  // The device failure reaches the engine as VX_ReportLocationUnknown.
  EXPECT_EQ(countOf(engine, "\tVX_ReportLocationUnknown\n"), 1u);

  const auto deaf = std::make_shared<RecordingPositionerDelegate>(false);
  positioner->setDelegate(deaf);
  platform::LocationDevice::deliverFix(fix);
  platform::LocationDevice::deliverFailure(1);
  pump();
  EXPECT_TRUE(deaf->locations.empty());
  EXPECT_TRUE(deaf->failures.empty());
  const std::string kit = kitLog();
  EXPECT_NE(kit.find("positionerServiceUpdatedCurrentLocation: invalid delegate"),
            std::string::npos);
  EXPECT_NE(kit.find("positionerDidFailWithError: invalid delegate"), std::string::npos);

  // With no engine running, the matched position, speed and accuracy level all read 0.
  const TSPositionerService::MatchedPosition matched = positioner->currentMatchedPosition();
  EXPECT_EQ(matched.longitude, 0);
  EXPECT_EQ(matched.latitude, 0);
  EXPECT_EQ(positioner->currentSpeed(), 0);
  EXPECT_EQ(positioner->gpsAccuracyLevel(), 0);
  EXPECT_TRUE(TSPositionerService::isLocationEnabled());
  // isLocationEnabled follows the device's services switch. The switch is turned back on
  // afterwards.
  platform::LocationDevice::setServicesEnabled(false);
  EXPECT_FALSE(TSPositionerService::isLocationEnabled());
  platform::LocationDevice::setServicesEnabled(true);
}

// A heading the compass gives no accuracy for reaches no one; the others reach the delegate,
// and the engine is given the true heading unless it is 0, where the magnetic one stands.
TEST_F(PositionerServiceTest, OnlyHeadingsWithAnAccuracyReachTheDelegate) {
  const auto positioner = TSPositionerService::sharedInstance();
  // currentHeading comes from the location manager, so with none it is a default Heading.
  EXPECT_EQ(positioner->currentHeading(), platform::Heading{}) << "no location manager";
  // The engine column is what engineHeading should return. The true heading is used unless it is
  // 0, in which case the magnetic heading is used (42). An accuracy of 0 still counts (44.5); an
  // accuracy of -1 gives nullopt.
  const struct {
    platform::Heading heading;
    std::optional<double> engine;
  } cases[] = {
      {{.magneticHeading = 42, .trueHeading = 0, .headingAccuracy = 5}, 42},
      {{.magneticHeading = 42, .trueHeading = 44.5, .headingAccuracy = 0}, 44.5},
      {{.magneticHeading = 42, .trueHeading = 44.5, .headingAccuracy = -1}, std::nullopt},
      {{.magneticHeading = 0, .trueHeading = 0, .headingAccuracy = 20}, 0},
  };
  const auto listening = std::make_shared<RecordingPositionerDelegate>();
  positioner->setDelegate(listening);
  positioner->startLocationUpdate();
  std::vector<platform::Heading> reported;
  for (const auto& [heading, engine] : cases) {
    EXPECT_EQ(TSPositionerService::engineHeading(heading), engine);
    if (engine.has_value()) {
      reported.push_back(heading);
    }
    // Every case is delivered, including the one with no accuracy, so its absence from delegate
    // and engine is tested.
    ASSERT_TRUE(platform::LocationDevice::deliverHeading(heading));
  }
  pump();
  EXPECT_EQ(listening->headings, reported);
  const std::string engineLines = apiLog();
  // The engine lines appear in delivery order, and only 3 of the 4 headings produce one.
  EXPECT_LT(engineLines.find("\tVX_ReportNewHeading 42\n"),
            engineLines.find("\tVX_ReportNewHeading 44.5\n"));
  EXPECT_LT(engineLines.find("\tVX_ReportNewHeading 44.5\n"),
            engineLines.find("\tVX_ReportNewHeading 0\n"));
  EXPECT_EQ(countOf(engineLines, "\tVX_ReportNewHeading"), 3u) << "none without an accuracy";
  EXPECT_EQ(positioner->currentHeading(), cases[3].heading) << "the manager's last";
  // Re-delivering the ignored heading leaves the delegate unchanged, but currentHeading still
  // reports it.
  ASSERT_TRUE(platform::LocationDevice::deliverHeading(cases[2].heading));
  pump();
  EXPECT_EQ(listening->headings, reported);
  EXPECT_EQ(positioner->currentHeading(), cases[2].heading)
      << "the manager's last, even one the service ignored";
  positioner->cancelLocationUpdate();
  // Cancelling drops the manager, so currentHeading returns to the default.
  EXPECT_EQ(positioner->currentHeading(), platform::Heading{});
}

// Readings wait on the altimeter's own queue and reach the positioner's delegate there, in the
// order the barometer gave them; once cancelled, none does.
TEST_F(PositionerServiceTest, AltimeterReadingsReachTheDelegateInOrderOnTheAltimeterQueue) {
  const auto positioner = TSPositionerService::sharedInstance();
  const auto listening = std::make_shared<RecordingPositionerDelegate>();
  positioner->setDelegate(listening);
  TSAltimeter& altimeter = TSAltimeter::sharedInstance();
  ASSERT_NE(altimeter.altimeter(), nullptr);
  ASSERT_NE(altimeter.altimeterQueue(), nullptr);
  // The queue runs one task at a time, so a blocked task holds every reading behind it.
  EXPECT_EQ(altimeter.altimeterQueue()->maxConcurrent(), 1u);
  altimeter.startAltitudeUpdate();

  std::promise<void> release;
  // The gate task blocks the queue until release is set. A shared_future can be copied, which lets
  // the lambda hold it.
  altimeter.altimeterQueue()->add([gate = release.get_future().share()] { gate.wait(); });
  const std::vector<double> given{0.0, 2.5, -1.25, 7.0};
  for (const double reading : given) {
    ASSERT_TRUE(platform::Altimeter::deliverReading(reading));
  }
  // A count of 1 + 4 shows each reading was queued behind the gate rather than handled on
  // delivery.
  EXPECT_EQ(altimeter.altimeterQueue()->count(), 1 + given.size());
  release.set_value();
  altimeter.altimeterQueue()->waitUntilAllFinished();
  const std::string engine = apiLog();
  std::size_t at = 0;
  // Each search starts where the previous line was found, so the lines must appear in the
  // barometer's order.
  for (const char* line : {"\tVX_ReportBarometerData 0\n", "\tVX_ReportBarometerData 2.5\n",
                           "\tVX_ReportBarometerData -1.25\n", "\tVX_ReportBarometerData 7\n"}) {
    at = engine.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in order";
  }
  {
    // The vectors were filled on the queue's thread, so they are read under the delegate's mutex.
    std::lock_guard lock(listening->mutex);
    EXPECT_EQ(listening->altitudes, given);
    for (const std::thread::id thread : listening->altitudeThreads) {
      EXPECT_NE(thread, std::this_thread::get_id()) << "on the altimeter queue";
    }
  }

  // After cancelling, the barometer still accepts a reading, but nothing reaches the delegate.
  altimeter.cancelAltitudeUpdate();
  EXPECT_TRUE(platform::Altimeter::deliverReading(9));
  altimeter.altimeterQueue()->waitUntilAllFinished();
  std::lock_guard lock(listening->mutex);
  EXPECT_EQ(listening->altitudes, given);
}

// An injected fix counts only in simulation mode: it becomes the current coordinate and goes
// to the engine as a fix, with its course as the compass heading.
TEST_F(PositionerServiceTest, InjectedFixesCountOnlyInSimulationMode) {
  const auto positioner = TSPositionerService::sharedInstance();
  platform::Location fix;
  fix.latitude = 43.7384;
  fix.longitude = 7.4246;
  fix.course = 135;
  fix.speed = 4;
  fix.horizontalAccuracy = 5;
  // The warning goes to stderr, not to the kit's log, so stderr is captured around the call.
  testing::internal::CaptureStderr();
  positioner->reportGPSLocation(fix);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "Warning: reportGPSLocation has no effect if positionerMode is not set to "
                "TSPositionerModePositionSimulation."),
            std::string::npos);
  // Outside simulation mode the fix reaches neither the engine nor the current coordinate.
  EXPECT_EQ(countOf(apiLog(), "\tVX_ReportNewPosition"), 0u);
  EXPECT_EQ(positioner->currentCoordinate().latitude, 0.0);

  positioner->setPositionerMode(TSPositionerService::kPositionerModePositionSimulation);
  positioner->reportGPSLocation(fix);
  const std::string engine = apiLog();
  // Only the leading fields are matched. The fix's course, 135, must then also arrive as a
  // heading, and after the position.
  const std::size_t position = engine.find("\tVX_ReportNewPosition 7.4246 43.7384 135 4 5");
  ASSERT_NE(position, std::string::npos);
  EXPECT_LT(position, engine.find("\tVX_ReportNewHeading 135\n"));
  EXPECT_EQ(positioner->currentCoordinate().latitude, 43.7384);
  EXPECT_EQ(positioner->currentCoordinate().longitude, 7.4246);
}

TEST_F(PositionerServiceTest, ReplayAndSimulationControlsReachTheEngine) {
  const auto positioner = TSPositionerService::sharedInstance();
  // Starting a replay stores the log path. Stopping returns false because no replay runs, but it
  // still logs VX_StopPositionReplay and then selects positioner 0.
  EXPECT_TRUE(positioner->startPositionReplayFromLog("/logs/drive.log"));
  EXPECT_EQ(positioner->positionsLogFilePath(), "/logs/drive.log");
  EXPECT_FALSE(positioner->stopPositionReplay()) << "no replay runs";
  std::string engine = apiLog();
  // This comparison passes even if the select line is missing, because find then returns npos. The
  // next check makes sure the line is present.
  EXPECT_LT(engine.find("\tVX_StopPositionReplay\n"), engine.find("\tVX_SelectPositioner 0\n"));
  EXPECT_NE(engine.find("\tVX_SelectPositioner 0\n"), std::string::npos);

  positioner->setPositionReplayRate(2.5);
  positioner->increaseRouteSimulationSpeed(3);
  // Without a matcher the current speed is 0: decreasing by it (or more) stops the car.
  EXPECT_FALSE(positioner->decreaseRouteSimulationSpeed(0.0));
  EXPECT_FALSE(positioner->decreaseRouteSimulationSpeed(1e300));
  engine = apiLog();
  for (const char* line :
       {"\tVX_SetReplayRate 2.5\n", "\tVX_IncreaseRouteSimulationSpeed 3\n"}) {
    EXPECT_NE(engine.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(countOf(engine, "\tVX_SetRouteSimulationSpeed 0\n"), 2u);
  EXPECT_EQ(countOf(engine, "\tVX_DecreaseRouteSimulationSpeed"), 0u);
}

}  // namespace
