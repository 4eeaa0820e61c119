// The demo route across Monaco through the flat interface, over an engine started on a copy of
// the compiled Monaco version: the route manager's on-board routes with the default
// alternatives, read back and switched, a clear right after a request, and routes from an
// engine started again, on another copy of Monaco or on the street grid that mapc compiles.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/demo/RouteDemo.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteViewInterface.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace {

using namespace std::chrono_literals;
using route_reports::Report;

constexpr auto kRouteTimeout = 120s;
constexpr int kOnBoard = 1;
constexpr int kPointsAndCountries = 1 | 8;
constexpr int32_t kDefaultAlternatives = 1;
constexpr double kNearEndMetres = 100;

double metresBetween(double longitudeA, double latitudeA, double longitudeB, double latitudeB) {
  const vec2<double> a = gpsToMercator(longitudeA, latitudeA);
  const vec2<double> b = gpsToMercator(longitudeB, latitudeB);
  return greatCircleMetres(a.x, a.y, b.x, b.y);
}

class RouteMonacoInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    ASSERT_TRUE(monaco.available()) << "run the monaco_maps target first";
    parameters.dataPaths[0] = monaco.parameters.dataPaths[0];
    parameters.preinstalledMapsPath = monaco.parameters.preinstalledMapsPath;
    parameters.router.routingConfigPath = YPK_BUILT_ROUTING;
    parameters.advisor.visualAdvicePath = scratch / "routes";
    reports = &route_reports::listen();
    start();
  }

  static RouteManager& manager() { return *VXEngineState::instance().routeManager; }

  // Asks for the demo route by car, on board with the default alternatives.
  static void requestDemoRoute() {
    VXRouteRequestOptions options;
    options.alternativesKind = kDefaultAlternatives;
    VX_SetRouteLongLat(kDemoRouteStart.longitude, kDemoRouteStart.latitude,
                       kDemoRouteDestination.longitude, kDemoRouteDestination.latitude, kOnBoard,
                       kRouteModeCarFastest, kPointsAndCountries, false, options);
  }

  // The reports up to all-routes-completed, or those that came before the time ran out.
  std::vector<Report> reportsUntilAllCompleted() {
    std::vector<Report> arrived;
    while (reports->waitFor(arrived.size() + 1, kRouteTimeout)) {
      arrived = reports->snapshot();
      if (std::find(arrived.begin(), arrived.end(), route_reports::kAllCompleted) !=
          arrived.end()) {
        break;
      }
    }
    return arrived;
  }

  MonacoMapCopy monaco;
  route_reports::Recorder* reports = nullptr;
};

TEST_F(RouteMonacoInterfaceTest, TheDemoRouteComesWithItsAlternativesEachUnderItsOwnId) {
  requestDemoRoute();
  const std::vector<Report> arrived = reportsUntilAllCompleted();
  ASSERT_GE(arrived.size(), 2u);
  ASSERT_EQ(arrived.back(), route_reports::kAllCompleted);
  const std::vector<Report> routes(arrived.begin(), arrived.end() - 1);

  // The main route first, final, longer than the air distance and not absurdly so.
  const Report& main = routes.front();
  const double airMetres =
      metresBetween(kDemoRouteStart.longitude, kDemoRouteStart.latitude,
                    kDemoRouteDestination.longitude, kDemoRouteDestination.latitude);
  EXPECT_EQ(main.code, 600);
  EXPECT_EQ(main.finalNotification, 1);
  EXPECT_GT(main.distance, airMetres);
  EXPECT_LT(main.distance, 3 * airMetres);
  EXPECT_GT(main.time, 0);
  std::set<int> ids;
  for (const Report& report : routes) {
    EXPECT_TRUE(report.code == 600 || report.code == 907) << report.code;
    EXPECT_TRUE(ids.insert(report.routeId).second) << report.routeId;
  }

  std::vector<double> coordinates;
  ASSERT_EQ(VX_GetRouteByUniqueIdAsGPSPoints(main.routeId, coordinates), 0);
  ASSERT_GE(coordinates.size(), 4u);
  const std::size_t last = coordinates.size() - 2;
  EXPECT_LT(metresBetween(coordinates[0], coordinates[1], kDemoRouteStart.longitude,
                          kDemoRouteStart.latitude),
            kNearEndMetres);
  EXPECT_LT(metresBetween(coordinates[last], coordinates[last + 1], kDemoRouteDestination.longitude,
                          kDemoRouteDestination.latitude),
            kNearEndMetres);
  std::vector<std::string> countries;
  ASSERT_EQ(VX_GetRouteByUniqueIdAsTraversedCountries(main.routeId, countries), 0);
  EXPECT_NE(std::find(countries.begin(), countries.end(), "MC"), countries.end());

  // A second exposed route, one of those reported, becomes the current one.
  EXPECT_EQ(VX_GetRouteIdFromIndex(0), main.routeId);
  EXPECT_EQ(VX_GetCurrentRouteIndex(), 0);
  const int alternative = VX_GetRouteIdFromIndex(1);
  ASSERT_NE(alternative, 0) << "no alternative exposed of " << routes.size() << " reports";
  EXPECT_EQ(ids.count(alternative), 1u);
  EXPECT_EQ(VX_SetCurrentRouteByUniqueId(alternative), 1);
  EXPECT_EQ(VX_GetCurrentRouteIndex(), 1);
}

// A host may take the engine down and start it again in the same process, as on a map change:
// the engine started again on another data folder, the first one gone, routes from the new
// folder as the first engine did from its own.
TEST_F(RouteMonacoInterfaceTest, AnEngineStartedAgainOnAnotherFolderRoutesTheDemoRouteAsTheFirstDid) {
  requestDemoRoute();
  std::vector<Report> first;
  ASSERT_TRUE(reports->waitForAllCompleted(kRouteTimeout, first));
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.front().code, 600);

  ASSERT_TRUE(VX_Finalize());
  std::filesystem::remove_all(monaco.scratch().path());
  MonacoMapCopy another;
  parameters.dataPaths[0] = another.parameters.dataPaths[0];
  parameters.preinstalledMapsPath = another.parameters.preinstalledMapsPath;
  reports = &route_reports::listen();
  ASSERT_NO_FATAL_FAILURE(start());
  requestDemoRoute();
  std::vector<Report> second;
  ASSERT_TRUE(reports->waitForAllCompleted(kRouteTimeout, second));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front().code, 600);
  EXPECT_EQ(second.front().distance, first.front().distance);
  EXPECT_EQ(second.front().time, first.front().time);
}

// The routing graph outlives the engine: one started again on another map routes on that
// map, not on the graph the first one loaded.
TEST_F(RouteMonacoInterfaceTest, AnEngineStartedAgainOnAnotherMapRoutesOnThatMap) {
  requestDemoRoute();
  std::vector<Report> onMonaco;
  ASSERT_TRUE(reports->waitForAllCompleted(kRouteTimeout, onMonaco));
  ASSERT_FALSE(onMonaco.empty());
  ASSERT_EQ(onMonaco.front().code, 600);

  ASSERT_TRUE(VX_Finalize());
  const street_grid::CompiledStreetGrid grid;
  ASSERT_TRUE(grid.compiled) << grid.compileLog();
  parameters.dataPaths[0] = grid.dataPath;
  reports = &route_reports::listen();
  ASSERT_NO_FATAL_FAILURE(start());
  const street_grid::Place start = street_grid::junction(0, 0);
  const street_grid::Place destination = street_grid::junction(4, 4);
  VX_SetRouteLongLat(start.longitude, start.latitude, destination.longitude, destination.latitude,
                     kOnBoard, kRouteModeCarFastest, kPointsAndCountries, false,
                     VXRouteRequestOptions());
  std::vector<Report> onGrid;
  ASSERT_TRUE(reports->waitForAllCompleted(kRouteTimeout, onGrid));
  ASSERT_FALSE(onGrid.empty());
  EXPECT_EQ(onGrid.front().code, 600);
  EXPECT_GT(onGrid.front().distance,
            metresBetween(start.longitude, start.latitude, destination.longitude,
                          destination.latitude));
}

TEST_F(RouteMonacoInterfaceTest, AClearRightAfterARequestReportsNothing) {
  // The computation is held at its start, so that the clear comes before any route.
  manager().armComputationLatch();
  requestDemoRoute();
  ASSERT_TRUE(manager().waitAtComputationLatch(kRouteTimeout));
  VX_ClearRoutes(0);
  manager().releaseComputationLatch();
  EXPECT_FALSE(reports->waitFor(1, 2s)) << reports->snapshot().front().code;
}

}  // namespace
