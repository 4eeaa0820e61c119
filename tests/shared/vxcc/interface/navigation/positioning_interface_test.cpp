// The rows the map view and the kit's positioner call: following, matching, smoothing, the
// device orientation, pre-navigation, memory, route drawing and the traffic and tracks frames.
// Each test starts the one engine of its process.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXMemoryInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteInterface.h"
#include "shared/vxcc/interface/navigation/VXTracksInterface.h"
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

struct Row {
  std::string line;
  // The answer of a function that has one; nullopt for those answering nothing.
  std::function<std::optional<bool>()> call;
};

std::optional<bool> none(const std::function<void()>& call) {
  call();
  return std::nullopt;
}

const int kFollowMode2 = 2;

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
  };
}

class PositioningInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(log.setLogFolder(logs.path(), 0));
  }
  void startQuiet() {
    start();
    // The test alone reads the redraw flags.
    renderer().frameTimer().stop();
    VXRedrawFlags::instance().changeFlags.store(0);
  }
  std::string apiLog() const { return readWholeFile(logs / "VX_API.appLog"); }
  static MapMatcher& matcher() { return *VXEngineState::instance().matcher; }
  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  static bool redrawRaised() {
    return (VXRedrawFlags::instance().changeFlags.exchange(0) & VXRedrawFlags::kStateChanged) != 0;
  }
  void setCompassHeading(double heading) {
    std::lock_guard guard(matcher().fixFilter().mutex());
    matcher().fixFilter().compassHeading = heading;
  }
  double compassHeading() {
    std::lock_guard guard(matcher().fixFilter().mutex());
    return matcher().fixFilter().compassHeading;
  }

  ScratchFolder logs;
};

TEST_F(PositioningInterfaceTest, BeforeTheEngineEachRowLogsAndAnswersFailure) {
  for (const Row& row : rows()) {
    const std::optional<bool> answer = row.call();
    if (answer.has_value()) {
      EXPECT_FALSE(*answer) << row.line;
    }
  }
  const std::string log = apiLog();
  for (const Row& row : rows()) {
    EXPECT_NE(log.find("\t" + row.line + "\n"), std::string::npos) << row.line;
  }
  EXPECT_EQ(VXEngineState::instance().matcher, nullptr);
  EXPECT_EQ(VXEngineState::instance().renderer, nullptr);
}

TEST_F(PositioningInterfaceTest, StartedEachRowReachesItsPart) {
  startQuiet();
  ASSERT_EQ(matcher().animationThread(), nullptr);
  EXPECT_TRUE(VX_UsePositionSmoothing(1));
  EXPECT_TRUE(matcher().positionSmoothing());
  EXPECT_NE(matcher().animationThread(), nullptr);
  EXPECT_TRUE(VX_UsePositionSmoothing(0));
  EXPECT_FALSE(matcher().positionSmoothing());

  EXPECT_TRUE(VX_SetMatchedMode(0));
  EXPECT_FALSE(matcher().matchedMode());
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

  VXTrafficIncidentInfo incident;
  incident.id = 77;
  EXPECT_FALSE(VX_GetTrafficIncidentPOI(100, 100, 1, incident, 6.0));
  EXPECT_FALSE(VX_GetTrafficIncidentPOIByPos(1e7, 1e7, 1, incident, 16.0));
  EXPECT_EQ(incident.id, 77) << "the answer is left untouched";
  VX_SetTrafficIncidentsZoomThreshold(1, 12);
  EXPECT_FALSE(redrawRaised()) << "nothing changes without a traffic manager";
}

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
    const std::size_t before = apiLog().size();
    ASSERT_TRUE(VX_FollowHeading(step.to));
    const std::string added = apiLog().substr(before);
    const std::size_t stop = added.find("\tVX_StopAnimation 4\n");
    EXPECT_EQ(stop != std::string::npos, step.stops) << step.from << " -> " << step.to;
    if (step.stops) {
      EXPECT_LT(added.find("\tVX_FollowHeading 0\n"), stop) << "the stop follows the call's line";
    }
    EXPECT_EQ(matcher().followerMode(), step.to);
  }
}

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

TEST_F(PositioningInterfaceTest, TheDeviceOrientationTurnsTheCompassHeading) {
  startQuiet();
  struct Case {
    double compass;
    int orientation;
    double reported;
  };
  for (const Case c :
       {Case{100, 3, 280}, Case{0, 4, 270}, Case{300, 2, 30}, Case{270, 2, 360}, Case{100, 1, 100},
        Case{100, 0, 100}, Case{100, -7, 100}, Case{-1, 3, -1}, Case{-1, 2, -1}}) {
    setCompassHeading(c.compass);
    EXPECT_TRUE(VX_ReportNewDeviceOrientation(c.orientation));
    EXPECT_DOUBLE_EQ(compassHeading(), c.reported) << c.compass << " " << c.orientation;
    std::lock_guard guard(matcher().fixFilter().mutex());
    EXPECT_EQ(matcher().fixFilter().deviceOrientation, c.orientation);
  }
}

TEST_F(PositioningInterfaceTest, ClearMemoryEmptiesTheMatchersBuffer) {
  startQuiet();
  {
    SegmentMatcher& segments = matcher().segmentMatcher();
    std::lock_guard guard(segments.mutex());
    segments.candidates.resize(3);
    segments.bufferCentre.latitude = 43.7;
  }
  VX_ClearMemory();
  SegmentMatcher& segments = matcher().segmentMatcher();
  std::lock_guard guard(segments.mutex());
  EXPECT_TRUE(segments.candidates.empty());
  EXPECT_EQ(segments.bufferCentre.latitude, GpsPosition{}.latitude);
}

int gAccuracyLevel = 0;
void onAccuracy(int level) {
  gAccuracyLevel = level;
}

TEST_F(PositioningInterfaceTest, AnAccuracyCallbackSetBeforeTheEngineIsCalledAfterIt) {
  VX_SetGpsAccuracyChangedCallback(&onAccuracy);
  EXPECT_NE(apiLog().find("\tVX_SetGpsAccuracyChangedCallback 0x"), std::string::npos);
  startQuiet();
  matcher().fixFilter().reportLocationUnknown();
  EXPECT_EQ(gAccuracyLevel, 1);
  VX_SetGpsAccuracyChangedCallback(nullptr);
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(kGpsAccuracyChangedSlot));
}

// A course, speed or accuracy that is no number reads as none at the row, and the fix is
// shown with it; a place off the globe is refused.
TEST_F(PositioningInterfaceTest, ReportedValuesThatAreNoNumbersReadAsNone) {
  startQuiet();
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
  };
  double latitude = 43.73;
  for (const Case& c : cases) {
    latitude += 0.0001;
    ASSERT_TRUE(VX_ReportNewPosition(7.42, latitude, c.course, c.speed, c.accuracy, 0, 0));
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
  for (const auto& [longitude, offGlobe] : {std::pair{7.42, 90.5}, {180.5, 43.7}, {nan, 43.7}}) {
    EXPECT_FALSE(VX_ReportNewPosition(longitude, offGlobe, 90, 3, 10, 0, 0)) << offGlobe;
  }
}

}  // namespace
