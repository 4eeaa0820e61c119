// The advice, split-route, traffic-callback and floating-car-data rows of the flat interface:
// their API lines, what they do before the engine starts and what they reach once it runs.
// Each test starts the one engine of its process.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXFcdInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/advice/AdviceUpdatesFixture.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

// Call counts for the three callbacks, checked after the registry has invoked each slot once after
// start.
int adviceCalls = 0;
int trafficUpdateCalls = 0;
int trafficRefreshedCalls = 0;

// Ignores its arguments; only the call count matters.
void onAdvice(const std::vector<std::string>& /*tokens*/, int /*flag*/,
              const std::string& /*text*/) {
  ++adviceCalls;
}
void onTrafficUpdate(const VXTrafficUpdateData* /*update*/) { ++trafficUpdateCalls; }
void onTrafficRefreshed() { ++trafficRefreshedCalls; }

// Pairs a flat-interface call with the lines it must add to the API log. The FCD rows expect two
// lines: the interface line, then the VXFcd line it leads to.
struct Row {
  // The API lines the call writes, in order.
  std::vector<std::string> lines;
  std::function<void()> call;
};

// Built anew on each call, so one walk runs the calls and a second walk checks the same lines
// against the log.
std::vector<Row> rows() {
  // Callback rows expect a space after the name; nothing written after that space is checked.
  return {
      {{"VX_SetSpeedLimitOutsideCity 2.5"}, [] { VX_SetSpeedLimitOutsideCity(2.5); }},
      {{"VX_SetSpeedLimitInCity 1.25"}, [] { VX_SetSpeedLimitInCity(1.25); }},
      {{"VX_SaySpeedLimitWarning"}, [] { VX_SaySpeedLimitWarning(); }},
      {{"VX_FormatDistanceForDisplay 1234"},
       [] {
         std::string text;
         VX_FormatDistanceForDisplay(1234, text);
       }},
      {{"VX_SetMeasurementUnit 3"}, [] { VX_SetMeasurementUnit(3); }},
      {{"VX_SetSignalNewAdviceCallback "}, [] { VX_SetSignalNewAdviceCallback(&onAdvice); }},
      {{"VX_GetAdviceList"},
       [] {
         // Sized 1, so an empty result shows the call cleared the list even without a route
         // manager.
         std::vector<VXAdviceInfoExport> advice(1);
         VX_GetAdviceList(41, &advice);
         EXPECT_TRUE(advice.empty()) << "emptied, without a route manager too";
       }},
      {{"VX_SetSplitRoute 1"}, [] { VX_SetSplitRoute(1); }},
      {{"VX_SetTrafficUpdateCallback "}, [] { VX_SetTrafficUpdateCallback(&onTrafficUpdate); }},
      {{"VX_SetTrafficInfoRefreshedCallback "},
       [] { VX_SetTrafficInfoRefreshedCallback(&onTrafficRefreshed); }},
      {{"FCD_Navigate 4", "VXFcd_StartTrip 4"}, [] { FCD_Navigate(4); }},
      {{"FCD_Navigate 0", "VXFcd_StopTrip"}, [] { FCD_Navigate(0); }},
      {{"FCD_AddPosition", "VXFcd_AddPosition"},
       [] { FCD_AddPosition(7.42, 43.73, 90.0, 13.889, 8.0, 3.0, 123.456); }},
      {{"FCD_AddBarometerData", "VXFcd_AddBarometerData"}, [] { FCD_AddBarometerData(-0.05); }},
  };
}

// Gives access to the running engine's renderer and route manager, which are null before start, so
// these helpers are only used after start().
class AdviceRowsTest : public ApiLoggedEngineTest {
 protected:
  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  static RouteManager& routeManager() { return *VXEngineState::instance().routeManager; }

  // A finished pedestrian route of the id, published as the route manager's current route.
  static void publishRoute(int32_t id) {
    // Marks the route as succeeded, completed and pedestrian; the trip test later reads pedestrian
    // as the followed mode.
    auto route = std::make_shared<CRoute>(id, std::string());
    route->setStatus(eSUCCESS);
    route->completed = true;
    route->input.routeProfile.profile = kProfilePedestrian;
    SRouteManagerInput input;
    // Assigns only the SRouteSolverInput base of input: the route's solver input is copied, and
    // the manager's own fields keep their defaults.
    static_cast<SRouteSolverInput&>(input) = route->input;
    routeManager().publishRoute(route, input);
  }
};

TEST_F(AdviceRowsTest, BeforeTheEngineEachRowWritesItsLinesInOrderAndNeedsNothingStarted) {
  // Taken before start, so the tolerances set below are checked on this advisor without an engine.
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  for (const Row& row : rows()) {
    row.call();
  }
  // A null list, expected in the log after all rows.
  VX_GetAdviceList(41, nullptr);

  const std::string log = apiLog();
  std::size_t from = 0;
  // from moves past each match, so a line found only before an earlier one fails; the log must
  // hold the lines in the rows' order.
  for (const Row& row : rows()) {
    for (const std::string& line : row.lines) {
      const std::size_t at = log.find("\t" + line, from);
      ASSERT_NE(at, std::string::npos) << line << " after position " << from;
      from = at + line.size();
    }
  }
  // The trailing newline means nothing follows the name for the null list.
  EXPECT_NE(log.find("\tVX_GetAdviceList\n", from), std::string::npos) << "a null list is logged";

  EXPECT_EQ(advisor->speedToleranceOutsideCity, 2.5) << "tolerances need no engine";
  EXPECT_EQ(advisor->speedToleranceInCity, 1.25);
  // The unit stays at metres: unlike the tolerances, it is not applied without the engine.
  EXPECT_EQ(advisor->measurementUnit.load(), TsAdvisor::kMetres) << "the unit needs the engine's advisor";
  EXPECT_EQ(VXEngineState::instance().renderer, nullptr);

  // Callbacks set before the engine starts still fire once it runs.
  start();
  VXCallbackRegistry& callbacks = VXCallbackRegistry::instance();
  // invoke returning true shows that each callback set before start is still in its slot.
  EXPECT_TRUE(callbacks.invoke<VXSignalNewAdviceCallback>(
      kSignalNewAdviceSlot, std::vector<std::string>{"turn_left"}, 0, std::string("Turn left")));
  const VXTrafficUpdateData update;
  EXPECT_TRUE(callbacks.invoke<VXTrafficUpdateCallback>(kTrafficUpdateSlot, &update));
  EXPECT_TRUE(callbacks.invoke<VXNotifyCallback>(kTrafficInfoRefreshedSlot));
  EXPECT_EQ(adviceCalls, 1);
  EXPECT_EQ(trafficUpdateCalls, 1);
  EXPECT_EQ(trafficRefreshedCalls, 1);
  // The split switch came while no renderer existed and is not carried over.
  EXPECT_FALSE(renderer().routeLayer().splitRoute()) << "the switch came before the renderer";
}

TEST_F(AdviceRowsTest, StartedRowsReachTheAdvisorAndTheRouteLayer) {
  start();
  const std::shared_ptr<TsAdvisor>& advisor = VXEngineState::instance().advisor;
  ASSERT_NE(advisor, nullptr);
  // Reaches the advisor's unit and, when a configuration is loaded, that configuration too.
  VX_SetMeasurementUnit(4);
  EXPECT_EQ(advisor->measurementUnit.load(), 4);
  if (const auto configuration = advisor->configuration.load()) {
    EXPECT_EQ(configuration->measurementUnit(), 4);
  }

  VX_SetSplitRoute(1);
  EXPECT_TRUE(renderer().routeLayer().splitRoute());
  VX_SetSplitRoute(0);
  EXPECT_FALSE(renderer().routeLayer().splitRoute());

  VX_SetSignalNewAdviceCallback(&onAdvice);
  VX_SetSignalNewAdviceCallback(nullptr);
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kSignalNewAdviceSlot)) << "null clears";
}

TEST_F(AdviceRowsTest, AdviceListOfAHeldRouteLeavesTheAdvisorWithoutAdvice) {
  start();
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  // An empty advice placed as both current and next, so a later clearing can be seen.
  const auto held = std::make_shared<TsAdvice>(AdviceInfo(), nullptr);
  const auto hold = [&] {
    std::lock_guard guard(advisor->mutex);
    advisor->currentAdvice = held;
    advisor->nextAdvice = held;
  };
  const auto holds = [&] {
    std::lock_guard guard(advisor->mutex);
    return advisor->currentAdvice.load() != nullptr && advisor->nextAdvice.load() != nullptr;
  };

  hold();
  std::vector<VXAdviceInfoExport> advice(2);
  // Route 41 is not yet held by the manager: the list is emptied, but the advisor keeps its
  // advice.
  VX_GetAdviceList(41, &advice);
  EXPECT_TRUE(advice.empty());
  EXPECT_TRUE(holds()) << "a route the manager does not hold leaves the advisor alone";

  publishRoute(41);
  // Now held but without items: still no advice, and the advisor's current and next are cleared.
  VX_GetAdviceList(41, &advice);
  EXPECT_TRUE(advice.empty()) << "a route without items has no maneuver";
  EXPECT_FALSE(holds());
}

TEST_F(AdviceRowsTest, AdviceListExportsEachAdviceWithAPictureOfItsCrossing) {
  start();
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  // The advisor reads resources and configuration from the fixture's folders before the one-turn
  // route is published.
  advisor->resourcesPath = std::string(YPK_ADVISOR_CONFIGS);
  ASSERT_TRUE(advisor->setConfigurationPath(AdviceUpdatesFixture::configurationFolder()));
  const std::shared_ptr<CRoute> route = AdviceUpdatesFixture::turnRoute(43);
  // The folder the route made for itself, removed with it.
  const std::string pictures = scratch / "route43";
  // The folder becomes the route's tempFolder, and the list pictures are expected under it.
  ASSERT_TRUE(makeDirRecursive(pictures));
  route->tempFolder = pictures;
  SRouteManagerInput input;
  routeManager().publishRoute(route, input);

  std::vector<VXAdviceInfoExport> advice;
  VX_GetAdviceList(43, &advice);
  ASSERT_EQ(advice.size(), 2u);
  EXPECT_EQ(advice[0].maneuverIndex, 0) << "the right turn";
  EXPECT_EQ(advice[0].audioTokens, std::vector<std::string>{"turn_far"});
  EXPECT_EQ(advice[1].maneuverIndex, 1) << "the destination";
  EXPECT_TRUE(advice[1].isLast);
  EXPECT_EQ(advice[1].audioTokens, std::vector<std::string>{"destination_far"});
  // Each advice with a crossing has its picture, numbered in advice order.
  for (std::size_t i = 0; i < advice.size(); ++i) {
    // Numbered from 1: advice 0 gets list/1.png and advice 1 gets list/2.png.
    const std::string picture = pictures + "/list/" + std::to_string(i + 1) + ".png";
    EXPECT_EQ(advice[i].visualAdviceFile, picture);
    EXPECT_GT(fileSize(picture), 0) << picture;
  }
  // Exporting the list leaves the advisor with no current advice.
  EXPECT_EQ(advisor->currentAdvice.load(), nullptr);
}

TEST_F(AdviceRowsTest, TripsStartWithTheRouteModeOfTheFollowableRoute) {
  // The mode is -1 both without a route manager and without a route; a published pedestrian route
  // gives its mode.
  EXPECT_EQ(fcdFollowedRouteMode(), -1) << "no route manager";
  start();
  EXPECT_EQ(fcdFollowedRouteMode(), -1) << "no route";
  publishRoute(42);
  EXPECT_EQ(fcdFollowedRouteMode(), kRouteModePedestrian);
}

// One sample's inputs and the truncated values expected from them; the accuracy feeds both the
// horizontal and the vertical field.
struct LocationCase {
  const char* name;
  double speed;
  double altitude;
  double accuracy;
  float expectedSpeed;
  float expectedAltitude;
  int32_t expectedAccuracy;
};

TEST(FcdSamplesTest, SpeedsAndAltitudesAreCutTowardZeroToHundredthsAndTenths) {
  // Speed is cut toward zero to hundredths and altitude to tenths: 13.889 gives 13.88, -1.239
  // gives -1.23, 123.456 gives 123.4 and -0.05 gives 0. Accuracy is cut to an integer, so 8.9
  // gives 8, 1e300 saturates at INT_MAX and NaN gives 0.
  const LocationCase cases[] = {
      {"cut below", 13.889, 123.456, 8.9, 13.88f, 123.4f, 8},
      {"negative toward zero", -1.239, -0.05, -1.0, -1.23f, 0.0f, -1},
      {"negative altitude", 0.0, -123.456, 0.0, 0.0f, -123.4f, 0},
      // Exact decimals whose binary value lies just below them keep their last digit.
      {"binary value below the decimal", 0.29, 0.3, 0.0, 0.29f, 0.3f, 0},
      {"large", 1e6 + 0.015, 8848.86, 1e300, 1000000.01f, 8848.8f, INT_MAX},
      {"accuracy not finite", 1.0, 1.0, std::nan(""), 1.0f, 1.0f, 0},
  };
  for (const LocationCase& c : cases) {
    // Longitude comes before latitude in the arguments: 7.42 is the longitude and 43.73 the
    // latitude.
    const VxFcd::Location location =
        fcdLocation(7.42, 43.73, 271.5, c.speed, c.accuracy, c.accuracy, c.altitude);
    EXPECT_FLOAT_EQ(location.speed, c.expectedSpeed) << c.name;
    EXPECT_FLOAT_EQ(location.altitude, c.expectedAltitude) << c.name;
    EXPECT_EQ(location.horizontalAccuracy, c.expectedAccuracy) << c.name;
    EXPECT_EQ(location.verticalAccuracy, c.expectedAccuracy) << c.name;
    EXPECT_FLOAT_EQ(location.latitude, 43.73f) << "the row takes longitude first";
    EXPECT_FLOAT_EQ(location.longitude, 7.42f);
    EXPECT_FLOAT_EQ(location.course, 271.5f);
    EXPECT_EQ(location.time, 0.0f) << "the collector sets the time";
  }
  // A NaN speed or altitude stays NaN, while infinite accuracies saturate to INT_MIN and INT_MAX,
  // unlike a NaN accuracy, which gives 0.
  const VxFcd::Location notFinite = fcdLocation(7.42, 43.73, -1.0, std::nan(""), -INFINITY,
                                                INFINITY, std::nan(""));
  EXPECT_TRUE(std::isnan(notFinite.speed));
  EXPECT_TRUE(std::isnan(notFinite.altitude));
  EXPECT_EQ(notFinite.horizontalAccuracy, INT_MIN);
  EXPECT_EQ(notFinite.verticalAccuracy, INT_MAX);
  // Beyond the float range a value saturates instead of taking an undefined conversion.
  const VxFcd::Location huge = fcdLocation(-1e300, 1e300, 1e39, 1e300, 0.0, 0.0, -1e300);
  const float largest = std::numeric_limits<float>::max();
  EXPECT_EQ(huge.latitude, largest);
  EXPECT_EQ(huge.longitude, -largest);
  EXPECT_EQ(huge.course, largest);
  EXPECT_EQ(huge.speed, largest);
  EXPECT_EQ(huge.altitude, -largest);

  // Barometer altitude is cut to tenths toward zero the same way: 12.37 gives 12.3, -0.05 gives 0
  // and -2.71 gives -2.7; its time is left at 0.
  EXPECT_FLOAT_EQ(fcdBarometerData(12.37).altitude, 12.3f);
  EXPECT_FLOAT_EQ(fcdBarometerData(-0.05).altitude, 0.0f);
  EXPECT_FLOAT_EQ(fcdBarometerData(-2.71).altitude, -2.7f);
  EXPECT_EQ(fcdBarometerData(5.0).time, 0.0f);
}

}  // namespace
