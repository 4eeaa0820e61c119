// The rows the map view and the kit's positioner call: following, matching, smoothing, the
// device orientation, pre-navigation, memory, route drawing and the traffic and tracks frames.
// Each test starts the one engine of its process.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXMemoryInterface.h"
#include "shared/vxcc/interface/navigation/VXNavigationCallbacks.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteInterface.h"
#include "shared/vxcc/interface/navigation/VXSimulationInterface.h"
#include "shared/vxcc/interface/navigation/VXTracksInterface.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/shared/vxcc/positioning/following/HandRoute.h"
#include "tests/support/Eventually.h"

namespace {

// Pairs the text a call is expected to leave in the API log, after a tab, with a callable that
// makes the call. The before-engine test checks both the answers and the order of these lines.
struct Row {
  std::string line;
  // The answer of a function that has one; nullopt for those answering nothing.
  std::function<std::optional<bool>()> call;
};

// Runs a call that answers nothing and returns nullopt, so that row's answer is skipped rather
// than checked as a failure.
std::optional<bool> none(const std::function<void()>& call) {
  call();
  return std::nullopt;
}

const int kFollowMode2 = 2;
const int kNavigationMode1 = 1;

// Does nothing. Its address is what the via-point rows and tests register, and the int it is given
// is ignored.
void onViaPoint(int) {}

// Counts every place where part starts in text, overlapping ones included, because each search
// resumes one character after the last hit: countOf("aaa", "aa") is 2.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The rows must appear in the log in this order, since the check searches for each line from where
// the previous one was found. Lines ending in 0x are calls given a function pointer.
std::vector<Row> rows() {
  return {
      {"VX_UsePositionSmoothing 1", [] { return VX_UsePositionSmoothing(1); }},
      {"VX_SetMatchedMode 0", [] { return VX_SetMatchedMode(0); }},
      {"VX_FollowPositions 1", [] { return VX_FollowPositions(1); }},
      {"VX_FollowHeading 2", [] { return VX_FollowHeading(kFollowMode2); }},
      {"VX_SetPreNavigationFlag 1", [] { return none([] { VX_SetPreNavigationFlag(1); }); }},
      {"VX_ReportNewDeviceOrientation 3", [] { return VX_ReportNewDeviceOrientation(3); }},
      {"VX_ClearMemory", [] { return none(VX_ClearMemory); }},
      {"VX_AllowRouteRendering 1", [] { return none([] { VX_AllowRouteRendering(1); }); }},
      {"VX_GetTrafficIncidentPOI 12.5 40",
       [] {
         // Left as constructed, since only the function's answer is looked at.
         VXTrafficIncidentInfo incident;
         return VX_GetTrafficIncidentPOI(12.5, 40, 1, incident, 6.0);
       }},
      {"VX_GetTrafficIncidentPOIByPos 1000 2000",
       [] {
         VXTrafficIncidentInfo incident;
         return VX_GetTrafficIncidentPOIByPos(1000, 2000, 1, incident, 16.0);
       }},
      {"VX_SetTrafficIncidentsZoomThreshold 1 MinZoom = 12",
       [] { return none([] { VX_SetTrafficIncidentsZoomThreshold(1, 12); }); }},
      {"VX_ClearTracks", [] { return none(VX_ClearTracks); }},
      {"VX_SelectPositioner 1", [] { return VX_SelectPositioner(1); }},
      {"VX_Navigate 1", [] { return VX_Navigate(kNavigationMode1); }},
      {"VX_SetGpsTuningParameters 3 2 20 5", [] { return VX_SetGpsTuningParameters(3, 2, 20, 5); }},
      {"VX_DebugPositions 1 0", [] { return VX_DebugPositions(1, 0); }},
      {"VX_RerouteWithTraffic", [] { return none(VX_RerouteWithTraffic); }},
      {"VX_ReportNewHeading 90", [] { return VX_ReportNewHeading(90); }},
      {"VX_StartPositionReplay /nowhere.log", [] { return VX_StartPositionReplay("/nowhere.log"); }},
      {"VX_StopPositionReplay", [] { return VX_StopPositionReplay(); }},
      {"VX_SetReplayRate 2", [] { return VX_SetReplayRate(2); }},
      {"VX_StartRouteSimulation", [] { return VX_StartRouteSimulation(); }},
      {"VX_StopRouteSimulation", [] { return VX_StopRouteSimulation(); }},
      {"VX_IncreaseRouteSimulationSpeed 3", [] { return VX_IncreaseRouteSimulationSpeed(3); }},
      {"VX_DecreaseRouteSimulationSpeed 3", [] { return VX_DecreaseRouteSimulationSpeed(3); }},
      {"VX_SetRouteSimulationSpeed 7", [] { return VX_SetRouteSimulationSpeed(7); }},
      {"VX_SetViaPointAreaEnteredCallback 0x",
       [] { return none([] { VX_SetViaPointAreaEnteredCallback(&onViaPoint, 3); }); }},
      {"VX_SetViaPointAreaExitedCallback 0x",
       [] { return none([] { VX_SetViaPointAreaExitedCallback(&onViaPoint, 3); }); }},
      {"VX_SetViaPointReachedCallback 0x",
       [] { return none([] { VX_SetViaPointReachedCallback(&onViaPoint); }); }},
      {"VX_SetDestinationReachedCallback 0x",
       [] { return none([] { VX_SetDestinationReachedCallback(+[] {}); }); }},
      {"VX_SetFreedriveStateUpdated 0x",
       [] { return none([] { VX_SetFreedriveStateUpdated(+[](const VXFreedriveState&) {}); }); }},
      {"VX_SetRouteStateUpdated 0x",
       [] { return none([] { VX_SetRouteStateUpdated(+[](const VXRouteState&) {}); }); }},
      {"VX_SetSpeedExceededCallback 0x", [] {
         return none([] {
           VX_SetSpeedExceededCallback(
               +[](int, const std::vector<std::string>&, const std::string&) {});
         });
       }},
  };
}

// Engine tests that can read the API log. startQuiet starts the engine and silences the frame
// timer, so only the calls under test touch the redraw flags.
class PositioningInterfaceTest : public ApiLoggedEngineTest {
 protected:
  void startQuiet() {
    start();
    // The test alone reads the redraw flags.
    renderer().frameTimer().stop();
    // Clears whatever the start raised, so the first redrawRaised sees only later calls.
    VXRedrawFlags::instance().changeFlags.store(0);
  }
  // Valid only after start(). Before it, the engine state holds null for both, as the first test
  // checks.
  static MapMatcher& matcher() { return *VXEngineState::instance().matcher; }
  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  // Reads and clears the flags in one atomic step, so each check answers only for what was raised
  // since the previous one.
  static bool redrawRaised() {
    return (VXRedrawFlags::instance().changeFlags.exchange(0) & VXRedrawFlags::kStateChanged) != 0;
  }
  // Takes the fix filter's mutex, as compassHeading() does, so the heading is never read or
  // written while the other side holds it.
  void setCompassHeading(double heading) {
    std::lock_guard guard(matcher().fixFilter().mutex());
    matcher().fixFilter().compassHeading = heading;
  }
  double compassHeading() {
    std::lock_guard guard(matcher().fixFilter().mutex());
    return matcher().fixFilter().compassHeading;
  }
};

// Before start(), each row that answers must answer false. Then every row's line must be in the
// log, in the rows' order.
TEST_F(PositioningInterfaceTest, BeforeTheEngineEachRowLogsAndAnswersFailure) {
  for (const Row& row : rows()) {
    const std::optional<bool> answer = row.call();
    if (answer.has_value()) {
      EXPECT_FALSE(*answer) << row.line;
    }
  }
  const std::string log = apiLog();
  std::size_t at = 0;
  for (const Row& row : rows()) {
    // A pointer prints as its address: only its start is known.
    const bool pointer = row.line.ends_with("0x");
    // A non-pointer line is matched up to its newline, so a line that is only the prefix of a
    // longer one does not count.
    const std::size_t found = log.find("\t" + row.line + (pointer ? "" : "\n"), at);
    EXPECT_NE(found, std::string::npos) << row.line << " in order";
    // On a miss the search point stays where it was, so one missing line does not make every later
    // line fail too.
    at = found == std::string::npos ? at : found;
  }
  // The calls made before the engine leave no matcher or renderer behind.
  EXPECT_EQ(VXEngineState::instance().matcher, nullptr);
  EXPECT_EQ(VXEngineState::instance().renderer, nullptr);
}

// Each row changes the part it reaches. Smoothing starts the animation thread, switching matching
// on forces reprocessing, route rendering and clearing tracks raise the redraw flag, and traffic
// lookups without a traffic manager fail.
TEST_F(PositioningInterfaceTest, StartedEachRowReachesItsPart) {
  startQuiet();
  // Smoothing is off at start, so no animation thread exists until it is switched on.
  ASSERT_EQ(matcher().animationThread(), nullptr);
  EXPECT_TRUE(VX_UsePositionSmoothing(1));
  EXPECT_TRUE(matcher().positionSmoothing());
  EXPECT_NE(matcher().animationThread(), nullptr);
  EXPECT_TRUE(VX_UsePositionSmoothing(0));
  EXPECT_FALSE(matcher().positionSmoothing());

  EXPECT_TRUE(VX_SetMatchedMode(0));
  EXPECT_FALSE(matcher().matchedMode());
  // Switching matching off does not ask for a reprocess; only switching it on does, as the next
  // lines check.
  EXPECT_FALSE(matcher().forceReprocess());
  EXPECT_TRUE(VX_SetMatchedMode(1));
  EXPECT_TRUE(matcher().matchedMode());
  EXPECT_TRUE(matcher().forceReprocess()) << "switching matching on processes the fix again";

  EXPECT_TRUE(VX_FollowPositions(0));
  EXPECT_FALSE(matcher().ccpFollowing());
  EXPECT_TRUE(VX_FollowPositions(1));
  EXPECT_TRUE(matcher().ccpFollowing());

  VX_SetPreNavigationFlag(1);
  EXPECT_TRUE(renderer().preNavigation());
  VX_SetPreNavigationFlag(0);
  EXPECT_FALSE(renderer().preNavigation());

  EXPECT_FALSE(renderer().routeLayer().routeRenderingAllowed()) << "off until allowed";
  VX_AllowRouteRendering(1);
  EXPECT_TRUE(renderer().routeLayer().routeRenderingAllowed());
  EXPECT_TRUE(redrawRaised());
  VX_AllowRouteRendering(0);
  EXPECT_FALSE(renderer().routeLayer().routeRenderingAllowed());
  EXPECT_TRUE(redrawRaised());

  VX_ClearTracks();
  EXPECT_TRUE(redrawRaised());

  // Id 77 marks the answer, so the test can see that the failed lookups did not write into it.
  VXTrafficIncidentInfo incident;
  incident.id = 77;
  EXPECT_FALSE(VX_GetTrafficIncidentPOI(100, 100, 1, incident, 6.0));
  EXPECT_FALSE(VX_GetTrafficIncidentPOIByPos(1e7, 1e7, 1, incident, 16.0));
  EXPECT_EQ(incident.id, 77) << "the answer is left untouched";
  VX_SetTrafficIncidentsZoomThreshold(1, 12);
  EXPECT_FALSE(redrawRaised()) << "nothing changes without a traffic manager";
}

// For each step the mode is first set to from, then changed to to. Only the lines the second call
// adds are searched for the stop of animation 4, which appears for 2 to 0 and 3 to 0 alone. Mode
// 99 is accepted as a mode to leave.
TEST_F(PositioningInterfaceTest, LeavingHeadingFollowStopsTheRotationOnlyFromModesTwoAndThree) {
  startQuiet();
  struct Step {
    int from;
    int to;
    bool stops;
  };
  for (const Step step : {Step{2, 0, true}, Step{3, 0, true}, Step{1, 0, false}, Step{0, 0, false},
                          Step{3, 1, false}, Step{99, 0, false}}) {
    ASSERT_TRUE(VX_FollowHeading(step.from));
    // The log length before the change marks where the second call's lines begin.
    const std::size_t before = apiLog().size();
    ASSERT_TRUE(VX_FollowHeading(step.to));
    const std::string added = apiLog().substr(before);
    const std::size_t stop = added.find("\tVX_StopAnimation 4\n");
    EXPECT_EQ(stop != std::string::npos, step.stops) << step.from << " -> " << step.to;
    if (step.stops) {
      EXPECT_LT(added.find("\tVX_FollowHeading 0\n"), stop) << "the stop follows the call's line";
    }
    // The follower takes the new mode in every step, whether or not the rotation was stopped.
    EXPECT_EQ(matcher().followerMode(), step.to);
  }
}

// The marker heading of 120 is set first. Mode 2 leaves the view angle at 0 while the marker has
// no position, mode 1 leaves it at 0 after one is placed, and mode 3 then turns it to the marker
// heading.
TEST_F(PositioningInterfaceTest, HeadingModesTurnTheViewToAPlacedMarkerHeading) {
  startQuiet();
  renderer().setCCPHeading(120.0f, 0);
  ASSERT_TRUE(VX_FollowHeading(2));
  EXPECT_FLOAT_EQ(VXEngineState::instance().viewState->angle, 0.0f) << "no marker position yet";
  renderer().setCCPPositionGPS(7.42, 43.73, 10.0f, 0);
  ASSERT_TRUE(VX_FollowHeading(1));
  EXPECT_FLOAT_EQ(VXEngineState::instance().viewState->angle, 0.0f) << "mode 1 turns nothing";
  ASSERT_TRUE(VX_FollowHeading(3));
  EXPECT_FLOAT_EQ(VXEngineState::instance().viewState->angle, 120.0f);
}

// The orientation turns the heading where it is shown, once: the compass heading stays as
// measured, and the shown position is notified again with the turned heading.
TEST_F(PositioningInterfaceTest, TheDeviceOrientationTurnsTheShownHeadingOnce) {
  startQuiet();
  {
    // A matched position is set first so the reported orientation has a fix to notify again with
    // the turned heading.
    std::lock_guard guard(matcher().matcherLock());
    static_cast<GpsPosition&>(matcher().matchedPosition) = GpsPosition(43.73, 7.42, 10, 0, 5);
  }
  struct Case {
    double compass;
    int orientation;
    double shown;
  };
  // The shown heading by orientation: 3 adds 180 (100 to 280), 4 adds 270 (0 to 270), and 2 adds
  // 90 (300 to 390, shown as 30; 270 to 360, shown as 0). Orientations 1, 0, 99 and -7 leave it.
  // The repeated first case checks the turn is not applied on top of the last one.
  for (const Case c :
       {Case{100, 3, 280}, Case{100, 3, 280}, Case{0, 4, 270}, Case{300, 2, 30}, Case{270, 2, 360},
        Case{100, 1, 100}, Case{100, 0, 100}, Case{100, 99, 100}, Case{100, -7, 100}}) {
    setCompassHeading(c.compass);
    EXPECT_TRUE(VX_ReportNewDeviceOrientation(c.orientation));
    EXPECT_DOUBLE_EQ(compassHeading(), c.compass) << "kept as measured";
    // The marker takes a full turn as 0.
    EXPECT_FLOAT_EQ(renderer().getCCPHeading(), static_cast<float>(std::fmod(c.shown, 360.0)))
        << c.compass << " " << c.orientation;
    std::lock_guard guard(matcher().fixFilter().mutex());
    // The orientation is stored as given, 99 and -7 included, even where it turns nothing.
    EXPECT_EQ(matcher().fixFilter().deviceOrientation, c.orientation);
  }
  // Without a compass heading the shown heading is none.
  setCompassHeading(-1);
  EXPECT_TRUE(VX_ReportNewDeviceOrientation(3));
  EXPECT_EQ(matcher().getCurrentPosition(true).course, -1.0);
}

// Heading 100 is taken first so each refusal can be seen to leave it. NaN, both infinities, -1 and
// 1e30 are each refused, and the compass heading stays 100.
TEST_F(PositioningInterfaceTest, HeadingsOutsideATurnAreRefusedAtTheRow) {
  startQuiet();
  ASSERT_TRUE(VX_ReportNewHeading(100));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double heading : {nan, inf, -inf, -1.0, 1e30}) {
    EXPECT_FALSE(VX_ReportNewHeading(heading)) << heading;
    EXPECT_DOUBLE_EQ(compassHeading(), 100.0) << heading;
  }
}

TEST_F(PositioningInterfaceTest, NavigateSetsTheRouteManagersFollowingAndStartsTripsOnChange) {
  startQuiet();
  RouteManager& routes = *VXEngineState::instance().routeManager;
  // Only the navigation and route-modifying bits are compared, so other running flags do not
  // affect the test.
  const auto flags = [&routes] {
    return routes.runningFlags() & (ManagerFlags::kNavigation | ManagerFlags::kModifiesRoute);
  };
  ASSERT_EQ(flags(), 0u);
  // Mode 1 sets both bits, switches matching on, follows with mode 3 and gives the renderer
  // navigation mode 1.
  EXPECT_TRUE(VX_Navigate(1));
  EXPECT_EQ(flags(), ManagerFlags::kNavigation | ManagerFlags::kModifiesRoute);
  EXPECT_TRUE(matcher().matchedMode());
  EXPECT_EQ(matcher().followerMode(), 3);
  EXPECT_EQ(renderer().getNavigationMode(), 1);
  // Repeating mode 1 changes nothing, so no second FCD_Navigate 1 is logged.
  EXPECT_TRUE(VX_Navigate(1));
  const int stop = 0;
  EXPECT_TRUE(VX_Navigate(stop));
  EXPECT_EQ(flags(), ManagerFlags::kModifiesRoute) << "0x4 stays";
  EXPECT_FALSE(matcher().matchedMode());
  const std::string log = apiLog();
  EXPECT_EQ(countOf(log, "\tFCD_Navigate 1\n"), 1u) << "only on a change";
  EXPECT_EQ(countOf(log, "\tFCD_Navigate 0\n"), 1u);
  // The floating-car-data line comes after the interface line, so it is written once the call has
  // been logged.
  EXPECT_LT(log.find("\tVX_Navigate 0\n"), log.find("\tFCD_Navigate 0\n"));
}

TEST_F(PositioningInterfaceTest, RealGpsNavigationAnswersTheRawPosition) {
  startQuiet();
  // A navigation change starts or ends a floating-car-data trip, which may wait for the
  // collector past the matcher's next step; the positions set here must be read before it.
  VX_EnableFcd(0);
  {
    std::lock_guard guard(matcher().matcherLock());
    // The raw and matched positions differ in each of the first three values, so the answer shows
    // which one was read.
    matcher().rawPosition = GpsPosition(43.73, 7.42, 90, 3, 5);
    static_cast<GpsPosition&>(matcher().matchedPosition) = GpsPosition(43.74, 7.43, 80, 3, 5);
  }
  double position[3] = {};
  const int realGps = 4;
  // In mode 4 the current position answers the raw fix; back in mode 1 it answers the matched one.
  ASSERT_TRUE(VX_Navigate(realGps));
  ASSERT_TRUE(VX_GetCurrentPosition(1, position));
  // The first three values match the first three given to GpsPosition, in that order.
  EXPECT_EQ(position[0], 43.73);
  EXPECT_EQ(position[1], 7.42);
  EXPECT_EQ(position[2], 90);
  const int replay = 1;
  ASSERT_TRUE(VX_Navigate(replay));
  ASSERT_TRUE(VX_GetCurrentPosition(1, position));
  EXPECT_EQ(position[0], 43.74);
}

TEST_F(PositioningInterfaceTest, ViaPointRadiiAreAtLeastTenMetres) {
  VX_SetViaPointAreaEnteredCallback(&onViaPoint, 50);
  startQuiet();
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(kViaPointAreaEnteredSlot))
      << "set before the engine, kept after it";
  // A radius below 10 is stored as 10, so 3 and -5 become 10, while 50 and 10 stay as given.
  for (const auto& [radius, stored] : {std::pair{3, 10}, {50, 50}, {-5, 10}, {10, 10}}) {
    VX_SetViaPointAreaEnteredCallback(&onViaPoint, radius);
    VX_SetViaPointAreaExitedCallback(&onViaPoint, radius);
    EXPECT_EQ(matcher().routeFollower().areaEnteredRadius.load(), stored) << radius;
    EXPECT_EQ(matcher().routeFollower().areaExitedRadius.load(), stored) << radius;
  }
  // A null handler clears the slot.
  VX_SetViaPointAreaEnteredCallback(nullptr, 3);
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kViaPointAreaEnteredSlot));
}

TEST_F(PositioningInterfaceTest, ReplayRatesAndSimulationSpeedsStayUsable) {
  startQuiet();
  // The replay rate needs the replay positioner (1), and the simulation speed needs the route
  // positioner (2). Each is refused until its positioner is selected.
  EXPECT_FALSE(VX_SetReplayRate(2)) << "the replay is not selected";
  ASSERT_TRUE(VX_SelectPositioner(1));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ASSERT_TRUE(VX_SetReplayRate(2));
  // A rate that is no number or is infinite is refused, and the rate already set, 2, stays.
  for (const double refused : {nan, inf, -inf}) {
    EXPECT_FALSE(VX_SetReplayRate(refused)) << refused;
    EXPECT_EQ(matcher().replayPositioner().currentRate(), 2.0) << refused;
  }
  // Finite rates below 0.25 are raised to it, 0.1 and -3 alike, while 1e300 is kept as given.
  for (const auto& [rate, stored] : {std::pair{0.1, 0.25}, {-3.0, 0.25}, {1e300, 1e300}}) {
    EXPECT_TRUE(VX_SetReplayRate(rate));
    EXPECT_EQ(matcher().replayPositioner().currentRate(), stored) << rate;
  }
  EXPECT_FALSE(VX_StartPositionReplay(nullptr));
  EXPECT_FALSE(VX_StopPositionReplay()) << "no replay runs";

  EXPECT_FALSE(VX_SetRouteSimulationSpeed(7)) << "the simulation is not selected";
  ASSERT_TRUE(VX_SelectPositioner(2));
  const int least = std::numeric_limits<int>::min();
  const int most = std::numeric_limits<int>::max();
  // The speed is a double, so int extremes add up without wrapping. From INT_MAX, adding INT_MAX
  // gives twice INT_MAX, and subtracting INT_MIN adds its size. A negative set or a fall below
  // zero ends at 0: setting INT_MIN, 30 minus 30 and then minus 10, and adding INT_MIN to 0 all
  // give 0.
  const struct {
    std::function<bool()> change;
    double speed;
  } steps[] = {
      {[&] { return VX_SetRouteSimulationSpeed(least); }, 0.0},
      {[&] { return VX_SetRouteSimulationSpeed(most); }, most},
      {[&] { return VX_IncreaseRouteSimulationSpeed(most); }, 2.0 * most},
      {[&] { return VX_DecreaseRouteSimulationSpeed(least); }, 2.0 * most - least},
      {[&] { return VX_DecreaseRouteSimulationSpeed(most); }, 1.0 * most - least},
      {[&] { return VX_SetRouteSimulationSpeed(30); }, 30.0},
      {[&] { return VX_DecreaseRouteSimulationSpeed(30); }, 0.0},
      {[&] { return VX_DecreaseRouteSimulationSpeed(10); }, 0.0},
      {[&] { return VX_IncreaseRouteSimulationSpeed(least); }, 0.0},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(step.change());
    EXPECT_EQ(matcher().routePositioner().currentSpeed(), step.speed);
  }
  // With no route the simulation cannot start, and with none running it cannot stop.
  EXPECT_FALSE(VX_StartRouteSimulation()) << "no route to drive";
  EXPECT_FALSE(VX_StopRouteSimulation());
}

// The tuning call answers true even when its base is refused. NaN and infinity leave the lag base
// as it was, while 20 is taken.
TEST_F(PositioningInterfaceTest, TuningRefusesABaseThatIsNoNumber) {
  startQuiet();
  const double base = matcher().routeFollower().lagBase();
  for (const double refused : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(VX_SetGpsTuningParameters(3, 2, refused, 5));
    EXPECT_EQ(matcher().routeFollower().lagBase(), base) << refused;
  }
  EXPECT_TRUE(VX_SetGpsTuningParameters(3, 2, 20, 5));
  EXPECT_EQ(matcher().routeFollower().lagBase(), 20.0);
}

// Fixes and barometer readings reach floating-car data whether or not the matcher is up.
TEST_F(PositioningInterfaceTest, FixesAndBarometerReadingsGoToFloatingCarDataFirst) {
  // No start(): the fix is refused without a matcher, yet it still reaches floating-car data.
  EXPECT_FALSE(VX_ReportNewPosition(7.42, 43.73, 90, 3, 5, 4, 12));
  EXPECT_TRUE(VX_ReportBarometerData(12.5));
  const std::string log = apiLog();
  const std::size_t fix = log.find("\tVX_ReportNewPosition 7.42 43.73 90 3 5 4 12\n");
  ASSERT_NE(fix, std::string::npos);
  // Searched from the fix's line, so the FCD line must come after it.
  EXPECT_NE(log.find("\tFCD_AddPosition\n", fix), std::string::npos);
  const std::size_t reading = log.find("\tVX_ReportBarometerData 12.5\n", fix);
  ASSERT_NE(reading, std::string::npos);
  EXPECT_NE(log.find("\tFCD_AddBarometerData\n", reading), std::string::npos);
}

TEST_F(PositioningInterfaceTest, ClearMemoryEmptiesTheMatchersBuffer) {
  startQuiet();
  SegmentMatcher& segments = matcher().segmentMatcher();
  // Three candidates and a buffer centre away from the default give ClearMemory something to
  // empty.
  segments.replaceCandidates(std::vector<SegmentForMatching>(3), {1.0, 2.0, 3.0, 4.0});
  {
    std::lock_guard guard(segments.mutex());
    segments.bufferCentre.latitude = 43.7;
  }
  VX_ClearMemory();
  EXPECT_EQ(segments.candidateCount(), 0u);
  std::lock_guard guard(segments.mutex());
  // The centre is back at a default-constructed position's latitude.
  EXPECT_EQ(segments.bufferCentre.latitude, GpsPosition{}.latitude);
}

// Set by the callback. It is a plain global because the engine takes a function pointer, not a
// capturing lambda.
int gAccuracyLevel = 0;
void onAccuracy(int level) {
  gAccuracyLevel = level;
}

TEST_F(PositioningInterfaceTest, AnAccuracyCallbackSetBeforeTheEngineIsCalledAfterIt) {
  VX_SetGpsAccuracyChangedCallback(&onAccuracy);
  // The call is logged even before start(), with the pointer printed as an address.
  EXPECT_NE(apiLog().find("\tVX_SetGpsAccuracyChangedCallback 0x"), std::string::npos);
  startQuiet();
  // Reporting the location as unknown calls the callback at once with level 1, as the check right
  // after it requires.
  matcher().fixFilter().reportLocationUnknown();
  EXPECT_EQ(gAccuracyLevel, 1);
  VX_SetGpsAccuracyChangedCallback(nullptr);
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kGpsAccuracyChangedSlot));
}

// Counted by the navigation callbacks while the test thread polls the counts, hence atomics.
struct NavigationReports {
  std::atomic<int> destinationReached{0};
  std::atomic<int> freeDriveStates{0};
  std::atomic<int> routeStates{0};
};

// Global so the captureless lambdas, turned into function pointers by unary plus, can reach it.
NavigationReports gNavigationReports;

// Drives fixes beside the hand-drawn roads of the route the matcher follows, loaded into its
// buffer as buffering around them would leave them.
TEST_F(PositioningInterfaceTest, NavigationCallbacksSetBeforeTheEngineAreCalledAfterIt) {
  // Set before start(), so the test also shows the registry keeps them for the engine.
  VX_SetDestinationReachedCallback(+[] { ++gNavigationReports.destinationReached; });
  VX_SetFreedriveStateUpdated(+[](const VXFreedriveState&) { ++gNavigationReports.freeDriveStates; });
  VX_SetRouteStateUpdated(+[](const VXRouteState&) { ++gNavigationReports.routeStates; });
  startQuiet();
  std::vector<SegmentForMatching> roads;
  for (std::size_t i = 0; i < 4; ++i) {
    // Four road items built by hand_route become the matcher's candidates.
    roads.push_back(hand_route::roadOfItem(i, 3, 50, 137));
  }
  {
    std::lock_guard guard(matcher().matcherLock());
    matcher().segmentMatcher().replaceCandidates(std::move(roads), {});
    // Centred on the hand route's start, so the buffer holds the roads around the first fixes.
    placeAt(matcher().segmentMatcher().bufferCentre, hand_route::kLatitude,
            hand_route::kStartLongitude);
  }
  // Positioner 0 takes the reported fixes, and navigation mode 4 answers with raw positions.
  ASSERT_TRUE(VX_SelectPositioner(0));
  ASSERT_TRUE(VX_Navigate(4));
  std::size_t fix = 0;
  // Each fix a little further east, 5 m north of the road; the fix after the navigation's
  // first fills the fix filter and is taken as the same position.
  const auto report = [&fix] {
    ++fix;
    return VX_ReportNewPosition(hand_route::kStartLongitude + 0.00015 * fix,
                                hand_route::kLatitude + 0.00005, 90.0, 10.0, 5.0, 0.0, 0.0);
  };
  ASSERT_TRUE(report());
  // The first fix, with no route taken yet, is reported as a free-drive state.
  ASSERT_TRUE(eventually([] { return gNavigationReports.freeDriveStates.load() > 0; }));
  {
    std::lock_guard guard(matcher().matcherLock());
    // The route is given under the matcher's lock, as the candidates were.
    matcher().routeFollower().takeRoute(hand_route::straight(1, 4));
  }
  // Waits up to 500 ms for a route state, so the loop reports another fix if none has come.
  const auto followed = [&] {
    return eventually([] { return gNavigationReports.routeStates.load() > 0; },
                      std::chrono::milliseconds(500));
  };
  while (!followed()) {
    // At most five fixes are allowed before a route state must have arrived.
    ASSERT_LT(fix, 5u) << "a fix along the route is reported as route state";
    ASSERT_TRUE(report());
  }
  // The advisor is marked as having reached the destination, so the next fix fires the callback
  // exactly once. The flag is cleared afterwards.
  currentAdvisor()->destinationReached = true;
  ASSERT_TRUE(report());
  EXPECT_TRUE(eventually([] { return gNavigationReports.destinationReached.load() == 1; }));
  currentAdvisor()->destinationReached = false;
}

// A course, speed or accuracy that is no number reads as none at the row, a course is brought
// within a turn, and the fix is shown with them; a place off the globe is refused.
TEST_F(PositioningInterfaceTest, ReportedValuesThatAreNoNumbersReadAsNone) {
  startQuiet();
  // Matching is off so the shown position is the reported fix, and its values can be compared as
  // given.
  ASSERT_TRUE(VX_SetMatchedMode(0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double course, speed, accuracy;
    double shownCourse, shownSpeed, shownAccuracy;
  };
  const Case cases[] = {
      {nan, 3, 10, -1, 3, 10},      {90, inf, 10, 90, -1, 10}, {90, 3, -inf, 90, 3, -1},
      {-inf, nan, inf, -1, -1, -1}, {90, 3, 10, 90, 3, 10},
      // A course is brought into [0, 360); -1 stays none.
      {720, 3, 10, 0, 3, 10},       {-720, 3, 10, 0, 3, 10},   {-90, 3, 10, 270, 3, 10},
      {-1, 3, 10, -1, 3, 10},       {1e300, 1e300, 1e300, std::fmod(1e300, 360.0), 1e300, 1e300},
  };
  // Each case moves north by 0.0001, so the wait below can tell its fix from the previous one.
  double latitude = 43.73;
  for (const Case& c : cases) {
    latitude += 0.0001;
    ASSERT_TRUE(VX_ReportNewPosition(7.42, latitude, c.course, c.speed, c.accuracy, 0, 0));
    // Polls every 20 ms, for up to 5 s, until the shown latitude is this case's.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (matcher().getCurrentPosition(false).latitude != latitude &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const GpsPosition shown = matcher().getCurrentPosition(false);
    ASSERT_EQ(shown.latitude, latitude) << "shown within 5 s";
    EXPECT_EQ(shown.course, c.shownCourse) << c.course;
    EXPECT_EQ(shown.speed, c.shownSpeed) << c.speed;
    EXPECT_EQ(shown.accuracy, c.shownAccuracy) << c.accuracy;
  }
  // Latitude 90.5, longitude 180.5 and a NaN longitude each lie off the globe and are refused.
  for (const auto& [longitude, offGlobe] : {std::pair{7.42, 90.5}, {180.5, 43.7}, {nan, 43.7}}) {
    EXPECT_FALSE(VX_ReportNewPosition(longitude, offGlobe, 90, 3, 10, 0, 0)) << offGlobe;
  }
}

}  // namespace
