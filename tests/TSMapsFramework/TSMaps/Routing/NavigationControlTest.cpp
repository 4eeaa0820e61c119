/*
 * Drives TSRoutingService through starting, stopping and changing navigation on a map view placed
 * on a window. The engine's API log records each flat-interface call, and the tests compare the
 * calls made by each action, in order, with expected prefixes after dropping the calls the engine
 * or camera makes on its own. They also check the kit log, the map view and altimeter state, the
 * zoom table, and the delegate reports together with the thread each one arrives on. A
 * parameterised suite drives 800 m under navigation and checks whether floating-car data reaches
 * an upload host, depending on whether one is installed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/Service/TSAltimeter.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"
#include "platform/location/LocationDevice.h"
#include "platform/location/LocationManager.h"
#include "platform/runloop/MainLoop.h"
#include "platform/sensors/Altimeter.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/fcd/FcdCacheIndex.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "tests/TSMapsFramework/TSMaps/Routing/RoutingServiceFixture.h"
#include "tests/support/Eventually.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

// Hears the two reports navigation control sends itself, with the thread of each.
class NavigationReports : public TSNavigationDelegate {
 public:
  // Only these two reports are claimed, so the delegate is asked for no others.
  bool respondsTo(Method method) const override {
    return method == Method::DidStartRerouting || method == Method::DidStartFCDTrip;
  }
  void routingServiceDidStartRerouting(TSRoutingService&) override {
    // Recording the thread lets the test check that rerouting arrives on the test thread.
    reroutingThread = std::this_thread::get_id();
    ++reroutings;
  }
  void routingServiceDidStartFCDTrip(TSRoutingService& service,
                                     const std::string& tripID) override {
    // The trip report runs on whichever thread invoked the callback. With stopOnTrip set,
    // navigation is stopped from inside that report.
    tripThread = std::this_thread::get_id();
    tripIDs.push_back(tripID);
    if (stopOnTrip) {
      service.stopNavigation();
    }
  }

  // The count is atomic because a polling predicate reads it.
  std::atomic<int> reroutings{0};
  std::thread::id reroutingThread;
  std::thread::id tripThread;
  std::vector<std::string> tripIDs;
  bool stopOnTrip = false;
};

// Lines that are not the routing service's own calls: what the engine runs inside a call
// (the floating-car-data trip of VX_Navigate, with the followed route's mode) and the map view's
// camera following the position or letting it go.
bool madeOnTheServicesBehalf(const std::string& call) {
  static const char* const kPrefixes[] = {"FCD_",
                                          "VXFcd_",
                                          "VX_GetViewPositionGPS",
                                          "VX_GetZoom",
                                          "VX_CenterOnPosition",
                                          "VX_FollowPositions",
                                          "VX_FollowHeading",
                                          "VX_SetHeadingMode",
                                          "VX_StopAnimation",
                                          "VX_GetRouteInfo"};
  for (const char* prefix : kPrefixes) {
    // A position of 0 from rfind means the call begins with the prefix.
    if (call.rfind(prefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

// The service's calls among API lines, one per line, without the time stamps.
std::vector<std::string> callsOf(const std::string& lines) {
  std::vector<std::string> calls;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    // The call is the text after the last tab, so "T\tVX_Navigate 1" gives "VX_Navigate 1". A line
    // with no tab is taken whole.
    const std::size_t tab = line.rfind('\t');
    std::string call = tab == std::string::npos ? line : line.substr(tab + 1);
    if (!madeOnTheServicesBehalf(call)) {
      calls.push_back(std::move(call));
    }
  }
  return calls;
}

// The kit with the routing service, whose map view is on a window.
class NavigationControlTest : public RoutingServiceFixture {
 protected:
  void SetUp() override {
    // Relative altitude is made available before the base fixture is set up, because navigation is
    // later expected to start the altimeter.
    platform::Altimeter::setRelativeAltitudeAvailable(true);
    RoutingServiceFixture::SetUp();
    // A fatal failure in the base SetUp leaves no kit to work with, so SetUp stops there.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(makeWindowAndMapView());
    window->addSubview(mapView);
    service->setMapView(mapView);
    service->setNavigationDelegate(reports);
    // Lines logged during setup are consumed here, so the first expectCalls reads only calls made
    // by its own action.
    newApiLines();
  }

  // The API calls made by `action`, checked against the expected beginnings in order.
  template <typename Action>
  void expectCalls(Action action, const std::vector<std::string>& expected) {
    // Lines logged before the action are dropped first. The count must match exactly, and each
    // call is then compared by prefix, because pointer values such as "0x…" vary from run to run.
    newApiLines();
    action();
    const std::vector<std::string> calls = callsOf(newApiLines());
    ASSERT_EQ(calls.size(), expected.size()) << ::testing::PrintToString(calls);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(calls[i].rfind(expected[i], 0), 0u) << i << ": " << calls[i];
    }
  }

  static std::vector<std::string> updaterSetters() {
    // These are the status updater's callbacks. A prefix of "0x" means a non-null callback was
    // set, while stopping logs "(nil)".
    return {"VX_SetViaPointReachedCallback 0x",    "VX_SetViaPointAreaEnteredCallback 0x",
            "VX_SetViaPointAreaExitedCallback 0x", "VX_SetSignalNewAdviceCallback 0x",
            "VX_SetRouteStateUpdated 0x",          "VX_SetFreedriveStateUpdated 0x",
            "VX_SetDestinationReachedCallback 0x", "VX_SetSpeedExceededCallback 0x",
            "VX_SetTrafficUpdateCallback 0x"};
  }

  static std::vector<std::string> settingsAfterUpdater(const std::string& advicePlaces) {
    // The rest of the start sequence, which ends with VX_Navigate 1. VX_SetZoom appears twice,
    // once for the heading mode and once after automatic zoom is switched off.
    return {"VX_SetSpeedLimitInCity 0", "VX_SetSpeedLimitOutsideCity 0",
            "VX_SetNavigationPan Vertical: -0.250000 Horizontal: 0.000000",
            // The map view heading the way of travel takes the navigation zoom.
            "VX_SetZoom 17.500000 0 500", "VX_SelectPositioner 0", "VX_SetMeasurementUnit 2",
            "VX_DebugPositions 0 0", "VX_SetGpsTuningParameters", "VX_SetMatchedMode 1",
            "VX_SetSplitRoute 0",
            // VX_SetZoomLevelsForSpeed writes no line: its table is read from the engine.
            "VX_SetAutoZoom 0", "VX_SetZoom 17.500000 0 500", "VX_SetCCPIcon 12",
            "VX_ShowStreetNamesAsPopups 0", "VX_SetDeviceOrientation",
            "VX_SetFcdTripStartedCallback 0x", "VX_ReloadAdvicePlacesConfigFile " + advicePlaces,
            "VX_Navigate 1"};
  }

  // The folder passed to VX_ReloadAdvicePlacesConfigFile.
  std::string advicePlaces() const { return (bundle.kitBundle() / "AdvisorConfigs").string(); }

  static std::vector<VXZoomLevelsForSpeed> zoomTable() {
    // The table is read from the map view's animation thread, and is empty when there is none.
    AnimationThread* animation = mapViewAnimationRecord();
    return animation != nullptr ? animation->zoomLevelsForSpeed()
                                : std::vector<VXZoomLevelsForSpeed>{};
  }

  void computeMonacoRoute() { ASSERT_NE(computeRoute(*demoRoute()), nullptr); }

  std::shared_ptr<NavigationReports> reports = std::make_shared<NavigationReports>();
};

TEST_F(NavigationControlTest, FreeDriveStartAndStopMakeTheirCallsInOrder) {
  std::vector<std::string> start = updaterSetters();
  for (const std::string& call : settingsAfterUpdater(advicePlaces())) {
    start.push_back(call);
  }
  expectCalls([&] { EXPECT_TRUE(service->startNavigationWithSettings(nullptr)); }, start);
  // Without settings, the table has one row: speeds from 0 to 1000 at zoom 17.5.
  EXPECT_EQ(zoomTable(), (std::vector<VXZoomLevelsForSpeed>{{0.0f, 1000.0f, 17.5f}}));
  const std::string kitLog = kit_logs::kitLog();
  EXPECT_NE(kitLog.find("Starting Free Drive ( no route set )."), std::string::npos);
  EXPECT_NE(kitLog.find("Starting turn by turn navigation :NavigationType:0"), std::string::npos);
  EXPECT_TRUE(mapView->settings()->followUserPosition());
  EXPECT_EQ(mapView->settings()->headingMode(), 4);
  EXPECT_TRUE(mapView->vectorMapView()->isInNavigationMode());
  EXPECT_TRUE(TSAltimeter::sharedInstance().altimeter()->isUpdating());
  EXPECT_EQ(TSPositionerService::sharedInstance()->activityType(),
            platform::LocationManager::kActivityAutomotiveNavigation);
  EXPECT_NE(service->navigationStatusUpdater(), nullptr);
  EXPECT_EQ(service->navigationStatusUpdater()->delegate(), reports);

  expectCalls([&] { service->stopNavigation(); },
              {"VX_SetViaPointReachedCallback (nil)", "VX_SetViaPointAreaEnteredCallback (nil)",
               "VX_SetViaPointAreaExitedCallback (nil)", "VX_SetSignalNewAdviceCallback (nil)",
               "VX_SetRouteStateUpdated (nil)", "VX_SetDestinationReachedCallback (nil)",
               "VX_SetSpeedExceededCallback (nil)", "VX_SetTrafficUpdateCallback (nil)",
               "VX_TextToSpeechEnabled", "VX_SetFcdTripStartedCallback (nil)",
               "VX_SetMatchedMode 0", "VX_Navigate 0", "VX_DebugPositions 0 0", "VX_SetView3D 0",
               "VX_SelectPositioner 0", "VX_StopRouteSimulation"});
  EXPECT_FALSE(mapView->vectorMapView()->isInNavigationMode());
  EXPECT_FALSE(mapView->vectorMapView()->followUserPosition());
  EXPECT_EQ(mapView->vectorMapView()->headingMode(), 0);
  EXPECT_FALSE(TSAltimeter::sharedInstance().altimeter()->isUpdating());
  EXPECT_EQ(service->navigationStatusUpdater(), nullptr);
  EXPECT_NE(kit_logs::kitLog().find("Turn by turn navigation finished."), std::string::npos);
}

TEST_F(NavigationControlTest, AfterAComputedRouteTheReroutingReportIsRegisteredFirst) {
  ASSERT_NO_FATAL_FAILURE(computeMonacoRoute());
  // Once a route has been computed, the rerouting callback is registered ahead of all the others.
  std::vector<std::string> start{"VX_SetReroutingCallback 0x"};
  for (const std::string& call : updaterSetters()) {
    start.push_back(call);
  }
  for (const std::string& call : settingsAfterUpdater(advicePlaces())) {
    start.push_back(call);
  }
  expectCalls([&] { service->startNavigationWithSettings(nullptr); }, start);
  service->stopNavigation();
  // The rerouting report outlives navigation; the trip report does not.
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kReroutingSlot));
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kFcdTripStartedSlot));
}

TEST_F(NavigationControlTest, ZoomListsAndFloatingCarDataFollowTheSettings) {
  // A first run with no settings, before the zoom cases below.
  service->startNavigationWithSettings(nullptr);
  service->stopNavigation();
  // A present but empty list still switches automatic zoom on.
  auto settings = TSNavigationSettings::navigationSettings();
  settings->setZoomLevelConfigurations(TSNavigationSettings::ZoomLevels{});
  newApiLines();
  service->startNavigationWithSettings(settings);
  const std::string started = newApiLines();
  // The search includes the tab and newline so the whole logged line is matched, not a prefix of
  // another call.
  EXPECT_NE(started.find("\tVX_SetAutoZoom 1\n"), std::string::npos);
  EXPECT_EQ(started.find("\tVX_SetAutoZoom 0\n"), std::string::npos);

  // While navigating, an entry switches it on over its table, a null entry is skipped, and a
  // list without entries falls back to the fixed default zoom.
  auto entry = TSZoomLevelConfiguration::zoomLevelConfiguration();
  entry->setMinimumSpeed(10.0f);
  entry->setMaximumSpeed(50.0f);
  entry->setZoomLevel(16.0f);
  settings->setZoomLevelConfigurations(TSNavigationSettings::ZoomLevels{nullptr, entry});
  newApiLines();
  service->changeNavigationSettings(settings);
  EXPECT_NE(newApiLines().find("\tVX_SetAutoZoom 1\n"), std::string::npos);
  EXPECT_EQ(zoomTable(), (std::vector<VXZoomLevelsForSpeed>{{10.0f, 50.0f, 16.0f}}));
  // A list that holds only null entries falls back to zoom 17.5. The table keeps its previous row,
  // as the later check shows.
  settings->setZoomLevelConfigurations(TSNavigationSettings::ZoomLevels{nullptr});
  // Changing the FCD flag appends VX_EnableFcd 0 to the settings calls.
  settings->setEnableFCD(false);
  expectCalls([&] { service->changeNavigationSettings(settings); },
              {"VX_SetNavigationPan", "VX_SetSpeedLimitInCity 0", "VX_SetSpeedLimitOutsideCity 0",
               "VX_SetAutoZoom 0", "VX_SetZoom 17.500000 0 500", "VX_SetMeasurementUnit 2",
               "VX_DebugPositions 0 0", "VX_SetSplitRoute 0", "VX_EnableFcd 0"});
  EXPECT_EQ(zoomTable(), (std::vector<VXZoomLevelsForSpeed>{{10.0f, 50.0f, 16.0f}}));
  // The same value again switches nothing.
  newApiLines();
  service->changeNavigationSettings(settings);
  EXPECT_EQ(newApiLines().find("VX_EnableFcd"), std::string::npos);
  service->stopNavigation();
}

TEST_F(NavigationControlTest, ReroutingAndTripReportsReachTheDelegate) {
  ASSERT_NO_FATAL_FAILURE(computeMonacoRoute());
  service->startNavigationWithSettings(nullptr);
  // Only the report of the trip started below counts here, not that of navigation's own trip.
  reports->tripIDs.clear();
  const std::thread::id testThread = std::this_thread::get_id();
  const std::shared_ptr<TSRouteState> last = service->navigationStatusUpdater()->lastRouteState();
  const int32_t resetAdviceID = last->adviceID();
  last->setAdviceID(7);

  // The callback is invoked from another thread. The report is delivered on the test thread only
  // once the main loop is pumped.
  std::thread engine(
      [] { VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kReroutingSlot); });
  engine.join();
  ASSERT_TRUE(pumpUntil([&] { return reports->reroutings.load() == 1; }));
  EXPECT_EQ(reports->reroutingThread, testThread);
  // Rerouting resets the last route state's advice ID, which was changed to 7, back to its earlier
  // value.
  EXPECT_EQ(last->adviceID(), resetAdviceID);
  EXPECT_NE(kit_logs::kitLog().find("Sending rerouting started callback."), std::string::npos);

  std::thread::id engineThread;
  std::thread tripStarter([&engineThread] {
    engineThread = std::this_thread::get_id();
    VXCallbackRegistry::instance().invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot,
                                                                    "trip-7f3a");
  });
  tripStarter.join();
  // No pumping is needed here. The trip report has already run, on the invoking thread, by the
  // time that thread is joined.
  EXPECT_EQ(reports->tripIDs, std::vector<std::string>{"trip-7f3a"});
  EXPECT_EQ(reports->tripThread, engineThread);
  EXPECT_NE(kit_logs::kitLog().find("FCD Trip ID was calculated"), std::string::npos);
  service->stopNavigation();
}

TEST_F(NavigationControlTest, ADelegateStopsNavigationFromInsideTheTripReport) {
  service->startNavigationWithSettings(nullptr);
  reports->tripIDs.clear();
  reports->stopOnTrip = true;
  // The delegate stops navigation from the engine's thread while inside its report.
  std::thread tripStarter([] {
    VXCallbackRegistry::instance().invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot, "trip-1");
  });
  tripStarter.join();
  EXPECT_EQ(reports->tripIDs, std::vector<std::string>{"trip-1"});
  // The stop has taken effect by the time the invoking thread is joined.
  EXPECT_EQ(service->navigationStatusUpdater(), nullptr);
  EXPECT_FALSE(mapView->vectorMapView()->isInNavigationMode());
}

TEST_F(NavigationControlTest, AdvisorSettingsConfigureLanguageAndFolders) {
  const std::string languages = (bundle.kitBundle() / "AdvisorConfigs" / "Languages").string();
  // Advisor type 0 sets the advisor config path, pointing to
  // Languages/<voice>/advisor_configfiles, and switches text to speech off.
  expectCalls(
      [&] { service->setAdvisorConfigurationSettings(TSAdvisorSettings::advisorSettings()); },
      {"VX_SetAdvisorLanguage en-US",
       "VX_SetAdvisorConfigPath " + languages + "/en_us/advisor_configfiles",
       "VX_SetTextToSpeech 0"});
  EXPECT_TRUE(VXEngineState::instance().advisor->englishUS.load());

  auto spoken = TSAdvisorSettings::advisorSettings();
  spoken->setAdvisorType(1);
  // Type 1 sets the text-to-speech config path in its place and switches speech on.
  expectCalls([&] { service->setAdvisorConfigurationSettings(spoken); },
              {"VX_SetAdvisorLanguage en-US",
               "VX_SetTextToSpeechConfigPath " + languages + "/en_us/advisor_configfiles",
               "VX_SetTextToSpeech 1"});
  EXPECT_EQ(service->advisorConfigurationSettings(), spoken);

  auto missing = TSAdvisorSettings::advisorSettings();
  missing->setAdvisorVoice("xx");
  missing->setLanguage(1);
  // A voice with no folder is logged, but the calls are still made with its path. Language 1
  // selects de-DE and clears the English US flag.
  expectCalls(
      [&] { service->setAdvisorConfigurationSettings(missing); },
      {"VX_SetAdvisorLanguage de-DE",
       "VX_SetAdvisorConfigPath " + languages + "/xx/advisor_configfiles", "VX_SetTextToSpeech 0"});
  EXPECT_NE(kit_logs::kitLog().find("Advisor language folder not found"), std::string::npos);
  EXPECT_FALSE(VXEngineState::instance().advisor->englishUS.load());
}

// The kit with the upload stand-in installed as its floating-car-data host (or, without the
// parameter, with no such host) before it starts; its collectors step every few milliseconds
// on a clock the test moves on with each fix.
class NavigationFcdTest : public NavigationControlTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The upload server is started first so its port is known, and it is installed as the FCD host
    // only when the parameter is true.
    fcd.start();
    if (GetParam()) {
      TSServiceHosts hosts = TSServiceHosts::current();
      hosts.fcdHost = "127.0.0.1:" + std::to_string(fcd.port());
      TSServiceHosts::install(hosts);
    }
    // The seams replace the collector's clock with the test's counter and its random choice with
    // the low bound, and set a 5 ms step.
    VXFcd_UseSeams(FcdSeams{[this] { return clock.load(); }, [](int low, int) { return low; }},
                   std::chrono::milliseconds(5));
    platform::LocationManager::setAuthorizationStatus(
        platform::AuthorizationStatus::AuthorizedWhenInUse);
    // All of the above happens before the base SetUp, so the kit starts with it already in place.
    NavigationControlTest::SetUp();
  }

  void TearDown() override {
    // The kit is torn down before the upload server stops.
    NavigationControlTest::TearDown();
    fcd.stop();
  }

  // The cache files of floating-car data in the folder.
  static std::vector<std::string> cachedChunks(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Only names that isFcdCacheFileName accepts are counted. A missing folder sets the error and
    // gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (isFcdCacheFileName(entry.path().filename().string())) {
        files.push_back(entry.path().filename().string());
      }
    }
    return files;
  }

  standin::FcdUploadService fcd;
  // The counter is advanced by 3000000 with each fix.
  std::atomic<int64_t> clock{1428926400000000};
};

TEST_P(NavigationFcdTest, ADriveUnderNavigationReachesTheFcdHostAndWithoutOneNothingLeaves) {
  const bool hostInstalled = GetParam();
  TSMapsService::sharedInstance().setConnectivityMode(0);
  const std::shared_ptr<FcdCollector> collector = VXFcd_Collector();
  ASSERT_NE(collector, nullptr);
  // The collector has to reach idle before navigation starts a trip.
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kIdle; }));
  TSPositionerService::sharedInstance()->startLocationUpdate();

  ASSERT_TRUE(service->startNavigationWithSettings(nullptr));
  // Starting navigation reports its trip before it returns, and the reported ID is the collector's
  // own trip ID.
  ASSERT_EQ(reports->tripIDs.size(), 1u);
  const std::string tripId = reports->tripIDs.front();
  EXPECT_EQ(tripId, collector->trip().tripId);
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kRecord; }));
  // 800 m north, a fix every 10 m and 3 s, so that the interval may cut a chunk on the way.
  for (int fix = 0; fix < 80; ++fix) {
    clock += 3000000;
    platform::Location location;
    // 10.0 / 111000 degrees of latitude is about 10 m, so 80 fixes cover about 790 m heading
    // north.
    location.latitude = 43.73 + fix * 10.0 / 111000.0;
    location.longitude = 7.42;
    location.horizontalAccuracy = 5;
    location.verticalAccuracy = 3;
    location.altitude = 50;
    location.course = 0;
    location.speed = 3.3;
    ASSERT_TRUE(platform::LocationDevice::deliverFix(location));
    // The fix reaches the engine from the main loop.
    platform::MainLoop::runOnce();
  }
  // Either positions still held by the collector or packets already sent count as evidence that
  // fixes arrived.
  EXPECT_FALSE(collector->lists().positions.empty() && fcd.packets().empty())
      << "the fixes past the start zone reached the collector";
  service->stopNavigation();
  ASSERT_TRUE(eventually([&] { return collector->state() == FcdCollector::kIdle; }));

  // With a host, at least one packet must arrive within 30 s, and every packet must carry this
  // trip, hold positions and be sent under the collect path. Without a host, nothing is sent.
  if (hostInstalled) {
    ASSERT_TRUE(fcd.waitForPackets(1, std::chrono::seconds(30)));
    for (const standin::FcdReceivedPacket& packet : fcd.packets()) {
      EXPECT_EQ(packet.tripId, tripId);
      EXPECT_FALSE(packet.positions.empty());
      EXPECT_EQ(packet.path.rfind(standin::FcdUploadService::kCollectPath, 0), 0u) << packet.path;
    }
  } else {
    EXPECT_TRUE(fcd.packets().empty());
  }
  const std::string cacheFolder = collector->parameters().cachePath;
  ASSERT_FALSE(cacheFolder.empty());
  // Whether a host is installed or not, no cache chunk files are left behind.
  EXPECT_TRUE(cachedChunks(cacheFolder).empty());
}

// The instances are named Installed and Missing after the parameter.
INSTANTIATE_TEST_SUITE_P(FcdHost, NavigationFcdTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Installed" : "Missing";
                         });

}  // namespace
