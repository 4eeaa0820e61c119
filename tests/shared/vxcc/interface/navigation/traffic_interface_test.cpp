// The traffic functions of the flat interface over a scratch engine whose style holds traffic
// zoom thresholds: the manager made by the first non-zero mode, the drawing's layers and the
// host's incident option per display and routing mode, modes outside the table, the incident
// zoom from the host or the style, clustering, taps on incident markers, and the API lines.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"

namespace {

// The tap checks expect NaN in a coordinate or the radius to find nothing, while an infinite
// radius still finds a marker far from the tap.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each test starts a fresh scratch engine whose style file holds two four-entry zoom threshold
// tables, and whose API calls are logged so tests can search the log.
class TrafficInterfaceTest : public ApiLoggedEngineTest {
 protected:
  void SetUp() override {
    ApiLoggedEngineTest::SetUp();
    // Written before start() so the style the engine loads already holds the traffic thresholds.
    writeWholeFile(scratch / "style.json", R"({"traffic": {
        "fc1TrafficZoomThreshold": [8, 9, 10, 11],
        "fc3TrafficZoomThreshold": [11, 12, 13, 14]}})");
    // The detail level indexes the four-entry threshold tables, so it must stay within 0 to 3, or
    // the tests' at() lookups throw.
    parameters.styleDetailLevel = 2;
    start();
  }

  // These accessors dereference engine state without checks, so they are valid only after start()
  // in SetUp.
  static VXEngineState& state() { return VXEngineState::instance(); }
  static TrafficRenderer& drawing() { return state().renderer->trafficRenderer(); }
  static CustomPoiLayer& places() { return *state().customPoiLayer; }

  // An incident marker at the view's centre, shown from `minZoom` on.
  static void putMarkerAtCentre(int32_t id, int32_t minZoom) {
    // Using the live view's centre lets a tap at the screen centre land on the marker whatever the
    // viewport size.
    const VXViewState view = state().renderer->liveView();
    VXTrafficIncidentInfo marker;
    marker.id = id;
    marker.x = view.centerX;
    marker.y = view.centerY;
    marker.minZoom = minZoom;
    marker.infoText = "road works";
    // The marker map is shared with the engine's threads, so it is written under its lock. Reusing
    // an id replaces the earlier marker, which the tap test uses to raise a marker's minZoom.
    std::lock_guard lock(places().incidentLock());
    places().incidentMarkers()[static_cast<uint32_t>(id)] = marker;
  }
  // The view's centre in screen points.
  static void centreOnScreen(double& x, double& y) {
    const VXViewState view = state().renderer->liveView();
    // Viewport sizes are in pixels; dividing by density gives points, the unit the tap functions
    // take. For example, 1080 px wide at density 3 gives a centre x of 180 points.
    x = view.viewportWidth / view.density / 2.0;
    y = view.viewportHeight / view.density / 2.0;
  }
};

// Modes of 0 create no traffic manager, so each later call finds none and does nothing. Each call
// still writes its API log line, except the dump and import pair.
TEST_F(TrafficInterfaceTest, NothingNeedingAManagerActsBeforeTrafficIsSwitchedOn) {
  VX_RenderTraffic(0);
  VX_SetTrafficRouting(0);
  VX_UseCustomTraffic(1);
  VX_SetRefreshRateForCustomTraffic(7);
  VX_SetTrafficIncidentsZoomThreshold(1, 12);
  VX_SetInrixTrafficInfo({VXInrixTrafficInfo{}}, TileBox{0, 0, 100, 100});
  const std::string dump = scratch / "dump.txt";
  VX_DumpTrafficInfo(dump.c_str());
  VX_ImportTrafficInfo(dump.c_str());

  EXPECT_EQ(TrafficManager::getInstance(), nullptr);
  EXPECT_EQ(state().trafficManager, nullptr);
  EXPECT_FALSE(drawing().incidentsShown());
  // No manager exists to write the dump, so the file never appears.
  EXPECT_FALSE(std::filesystem::exists(dump));
  const std::string log = apiLog();
  for (const char* line :
       {"\tVX_RenderTraffic 0\n", "\tVX_SetTrafficRouting 0\n", "\tVX_UseCustomTraffic 1\n",
        "\tVX_SetRefreshRateForCustomTraffic 7\n",
        "\tVX_SetTrafficIncidentsZoomThreshold 1 MinZoom = 12\n", "\tVX_SetInrixTrafficInfo\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The dump and import pair writes no line.
  EXPECT_EQ(log.find("TrafficInfo "), std::string::npos);
}

// The steps run in order on one engine, so each expected state builds on the step before it.
TEST_F(TrafficInterfaceTest, DisplayModesSwitchTheDrawingsLayersAndTheHostsIncidentOption) {
  const struct {
    int32_t mode;
    bool flows, incidents;
    int32_t option, displayMode;
  } steps[] = {
      {1, false, true, 1, 1},
      // The incident layer stays on: only 1 and 3 touch it.
      {2, true, true, 0, 2},
      {3, true, true, 1, 3},
      // Outside the table only the manager hears of it.
      {-1, true, true, 1, -1},
      {0, false, true, 0, 0},
      {2, true, true, 0, 2},
  };
  for (const auto& step : steps) {
    VX_RenderTraffic(step.mode);
    SCOPED_TRACE(step.mode);
    EXPECT_EQ(drawing().flowsShown(), step.flows);
    EXPECT_EQ(drawing().incidentsShown(), step.incidents);
    EXPECT_EQ(drawing().displayOption(), step.option);
    // A negative displayMode skips the manager check, and that step expects the layers and option
    // the previous step left.
    if (step.displayMode >= 0) {
      EXPECT_EQ(state().trafficManager->getDisplayMode(), step.displayMode);
    }
  }
  // The manager made by the first non-zero mode outlives the later mode 0, and the drawing shares
  // that same instance.
  ASSERT_NE(state().trafficManager, nullptr);
  EXPECT_EQ(state().trafficManager, TrafficManager::getInstance());
  EXPECT_EQ(drawing().trafficManager(), state().trafficManager);
  EXPECT_NE(apiLog().find("\tVX_RenderTraffic -1\n"), std::string::npos);
}

TEST_F(TrafficInterfaceTest, ModesOutsideTheTableLeaveTheDrawingAndTheMatcherAlone) {
  // Even out-of-table modes create the manager, but they give the drawing no manager, turn on no
  // layers and leave the matcher detached. INT_MIN checks that the log prints the full value.
  for (const int32_t mode : {-1, 5, 7, INT_MIN}) {
    VX_RenderTraffic(mode);
    VX_SetTrafficRouting(mode);
  }
  ASSERT_NE(state().trafficManager, nullptr);
  EXPECT_FALSE(drawing().flowsShown());
  EXPECT_FALSE(drawing().incidentsShown());
  EXPECT_EQ(drawing().trafficManager(), nullptr);
  EXPECT_FALSE(state().matcher->attachedToTraffic());
  EXPECT_NE(apiLog().find("\tVX_SetTrafficRouting -2147483648\n"), std::string::npos);
}

TEST_F(TrafficInterfaceTest, RoutingTrafficOutlivesTheDrawingSwitchedOff) {
  VX_SetTrafficRouting(2);
  // Routing mode 2 keeps the service running and the matcher attached even after display mode 0
  // turns the drawing off.
  VX_RenderTraffic(0);
  TrafficManager& manager = *state().trafficManager;
  EXPECT_EQ(manager.getRoutingMode(), 2);
  EXPECT_EQ(manager.getServiceState(), 2);
  EXPECT_TRUE(state().matcher->attachedToTraffic());
  EXPECT_FALSE(drawing().flowsShown());
  EXPECT_FALSE(drawing().incidentsShown());

  // Incidents in routing show the incident layer; flow only leaves it to the host's option.
  VX_SetTrafficRouting(1);
  EXPECT_FALSE(state().matcher->attachedToTraffic());
  EXPECT_TRUE(drawing().incidentsShown());
  VX_SetTrafficRouting(2);
  EXPECT_FALSE(drawing().incidentsShown());
  // Display mode 1 turns the incident layer on, so it stays on after routing returns to 0.
  VX_RenderTraffic(1);
  VX_SetTrafficRouting(0);
  EXPECT_TRUE(drawing().incidentsShown());
  EXPECT_FALSE(state().matcher->attachedToTraffic());
  EXPECT_EQ(manager.getRoutingMode(), 0);
}

TEST_F(TrafficInterfaceTest, TheIncidentZoomComesFromTheHostOnlyWithItsFlag) {
  VX_RenderTraffic(2);
  TrafficManager& manager = *state().trafficManager;
  const StyleCollection& style = *state().currentStyle.load();
  // The expected zoom is read from the style at its own detail level rather than written as a
  // constant.
  const float styleZoom =
      static_cast<float>(style.snapshot()->fc3TrafficZoomThresholds.at(style.detailLevel()));
  // This marker lets the flag-0 call show that the marker map is emptied.
  putMarkerAtCentre(5, 0);

  // Flow only: the style's zoom, and the incident layer stays off.
  VX_SetTrafficIncidentsZoomThreshold(0, 12);
  EXPECT_FLOAT_EQ(manager.incidentsZoomThreshold(), styleZoom);
  EXPECT_FALSE(drawing().incidentsShown());
  EXPECT_FALSE(places().incidentMarkersEnabled());
  // The host's zoom still reaches the places layer, even though the manager ignores it without the
  // flag.
  EXPECT_EQ(places().incidentMinZoom(), 12);
  {
    std::lock_guard lock(places().incidentLock());
    EXPECT_TRUE(places().incidentMarkers().empty());
  }

  VX_SetTrafficIncidentsZoomThreshold(1, 15);
  EXPECT_FLOAT_EQ(manager.incidentsZoomThreshold(), 15.0f);
  EXPECT_TRUE(drawing().incidentsShown());
  EXPECT_TRUE(places().incidentMarkersEnabled());
  EXPECT_EQ(places().incidentMinZoom(), 15);
  // Setting the flag also moves the display mode from flow only, 2, to 3.
  EXPECT_EQ(manager.getDisplayMode(), 3);
}

TEST_F(TrafficInterfaceTest, ClusteringOfIncidentMarkersFollowsTheHost) {
  VX_SetTrafficIncidentsClustering(false);
  EXPECT_FALSE(places().incidentClustering());
  VX_SetTrafficIncidentsClustering(true);
  EXPECT_TRUE(places().incidentClustering());
  // The log prints the boolean false as 0.
  EXPECT_NE(apiLog().find("\tVX_SetTrafficIncidentsClustering 0\n"), std::string::npos);
}

TEST_F(TrafficInterfaceTest, ATapFindsTheIncidentMarkerUnderIt) {
  const VXViewState view = state().renderer->liveView();
  // The marker's minZoom is the truncated current zoom, so it counts as visible now.
  const int32_t zoomLevel = static_cast<int32_t>(view.zoom);
  putMarkerAtCentre(5, zoomLevel);
  double x = 0.0;
  double y = 0.0;
  centreOnScreen(x, y);
  // A miss returns 0, so the markers in this test use non-zero ids.
  const auto tap = [](double sx, double sy, int32_t visibleOnly, double radius) {
    VXTrafficIncidentInfo found;
    return VX_GetTrafficIncidentPOI(sx, sy, visibleOnly, found, radius) ? found.id : 0;
  };
  // With a radius of 5 points, a tap 3 points away hits and one 8 points away misses.
  EXPECT_EQ(tap(x + 3.0, y, 1, 5.0), 5);
  EXPECT_EQ(tap(x + 8.0, y, 1, 5.0), 0);
  for (const double bad : {kNaN, kInf, -kInf}) {
    EXPECT_EQ(tap(bad, y, 0, 5.0), 0);
    EXPECT_EQ(tap(x, bad, 0, 1e30), 0);
  }
  EXPECT_EQ(tap(x, y, 0, kNaN), 0);
  EXPECT_EQ(tap(x + 500.0, y, 0, kInf), 5);
  VXTrafficIncidentInfo byPosition;
  // The position lookup takes map coordinates, here the view's centre, instead of screen points.
  EXPECT_TRUE(VX_GetTrafficIncidentPOIByPos(view.centerX, view.centerY, 1, byPosition, 1.0));
  EXPECT_EQ(byPosition.infoText, "road works");

  // Not shown at this zoom: found only without the visible-only flag.
  putMarkerAtCentre(5, zoomLevel + 1);
  EXPECT_EQ(tap(x, y, 1, 5.0), 0);
  EXPECT_EQ(tap(x, y, 0, 5.0), 5);

  // While the matcher navigates, a tap finds only incidents on the route.
  {
    std::lock_guard lock(places().incidentLock());
    places().routeIncidents().insert(9);
  }
  // While navigating, the route's incident set holds only 9, so the screen tap skips marker 5 but
  // the position lookup still finds it.
  state().matcher->setNavigationMode(MapMatcher::kRealGpsNavigation);
  EXPECT_EQ(tap(x, y, 0, 5.0), 0);
  EXPECT_TRUE(VX_GetTrafficIncidentPOIByPos(view.centerX, view.centerY, 0, byPosition, 1.0));
  {
    std::lock_guard lock(places().incidentLock());
    places().routeIncidents().insert(5);
  }
  EXPECT_EQ(tap(x, y, 0, 5.0), 5);
  // Navigation is switched back off so the matcher leaves this state.
  state().matcher->setNavigationMode(MapMatcher::kNoNavigation);

  const std::string log = apiLog();
  // The log line is expected to begin with the integer part of the tap's x.
  EXPECT_NE(log.find("\tVX_GetTrafficIncidentPOI " + std::to_string(static_cast<int>(x))),
            std::string::npos);
  EXPECT_NE(log.find("\tVX_GetTrafficIncidentPOIByPos "), std::string::npos);
}

// No engine is started here: both lookups return false and leave the output untouched, with id 44
// as the sentinel.
TEST(TrafficInterfaceBeforeStartTest, TapsFindNothingAndLeaveTheOutputAlone) {
  VXTrafficIncidentInfo found;
  found.id = 44;
  EXPECT_FALSE(VX_GetTrafficIncidentPOI(10.0, 10.0, 0, found, 1e30));
  EXPECT_FALSE(VX_GetTrafficIncidentPOIByPos(0.0, 0.0, 0, found, 1e30));
  EXPECT_EQ(found.id, 44);
}

}  // namespace
