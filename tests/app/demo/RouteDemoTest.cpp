// The demo route the executable prints, against the same routes computed by a route solver
// in this process over the compiled Monaco, and the route manager's reports of it. The routing
// map is one per process: this executable's is Monaco's.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/demo/RouteDemo.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

using YonderpicksRouteDemo = YonderpicksRunTest;

constexpr double kNearRoadMetres = 30;

double matchedMetres(const SSegmentForRoutingMatching& match) {
  return greatCircleMetres(match.position.x, match.position.y, match.projected.x,
                           match.projected.y);
}

TEST_F(YonderpicksRouteDemo, PrintsTheRoutesASolverAndTheRouteManagerComputeAcrossMonaco) {
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  const std::filesystem::path version = monaco_manifest::versionFolder(manifest);
  const std::filesystem::path out = folder_ / "out";
  const auto finished =
      runYonderpicks({"--route-demo", version.string(), "--out", out.string()}, folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
  const std::string written = readFile(out / "route-monaco.txt");
  EXPECT_EQ(finished.out, written + (out / "route-monaco.txt").string() + "\n");

  const auto solver = monaco_solver::monaco().makeSolver();
  for (const int32_t mode : kDemoRouteModes) {
    SCOPED_TRACE(getRouteModeName(mode));
    CRoute route(0, "");
    ASSERT_EQ(solver->RouteOnboard(demoRouteInput(mode), route, false), eSUCCESS);
    std::ostringstream totals;
    totals << getRouteModeName(mode) << ": status 0 (eSUCCESS), length "
           << std::lround(route.routeLength) << " m, duration " << std::lround(route.duration)
           << " s\n";
    EXPECT_NE(written.find(totals.str()), std::string::npos) << totals.str() << written;
    std::ostringstream printed;
    printDemoRoute(mode, route, printed);
    EXPECT_NE(written.find(printed.str()), std::string::npos) << printed.str() << written;

    if (mode != kRouteModeCarFastest) {
      continue;
    }
    // What makes the two points the demo route: both near a car road, and by the fastest car
    // route a roundabout, a left and a right turn and a named street at the end.
    EXPECT_LT(matchedMetres(route.startMatch), kNearRoadMetres);
    EXPECT_LT(matchedMetres(route.destinationMatch), kNearRoadMetres);
    std::set<std::string> manoeuvres;
    for (const RouteTurn& turn : routeTurns(route)) {
      manoeuvres.insert(turn.manoeuvre);
    }
    EXPECT_EQ(manoeuvres.count("roundabout"), 1u);
    EXPECT_EQ(manoeuvres.count("left"), 1u);
    EXPECT_EQ(manoeuvres.count("right"), 1u);
    ASSERT_FALSE(route.items.empty());
    EXPECT_FALSE(route.items.back()->name.empty());
  }
  if (solver->routingMap) {
    solver->routingMap->releaseMemory();
  }

  // Then the route manager's routes, on board with the default alternatives: the main route
  // first, each report with its own id, the main route's summary, countries and points.
  const std::size_t managerStart = written.find("The route manager's routes");
  ASSERT_NE(managerStart, std::string::npos) << written;
  std::istringstream managerLines(written.substr(managerStart));
  std::string line;
  std::getline(managerLines, line);
  const vec2<double> start = gpsToMercator(kDemoRouteStart.longitude, kDemoRouteStart.latitude);
  const vec2<double> end =
      gpsToMercator(kDemoRouteDestination.longitude, kDemoRouteDestination.latitude);
  const double airMetres = greatCircleMetres(start.x, start.y, end.x, end.y);
  std::set<int> ids;
  int reportCount = 0;
  while (std::getline(managerLines, line) && line.rfind("route ", 0) == 0) {
    std::istringstream fields(line);
    std::string word;
    int code = 0;
    int id = 0;
    int metres = 0;
    int seconds = 0;
    std::string metreUnit;
    std::string secondUnit;
    std::string notification;
    fields >> word >> code >> word >> id >> metres >> metreUnit >> seconds >> secondUnit >>
        notification;
    EXPECT_TRUE(code == 600 || code == 907) << line;
    EXPECT_TRUE(ids.insert(id).second) << line;
    if (reportCount++ == 0) {
      EXPECT_EQ(code, 600) << line;
      EXPECT_EQ(notification, "final") << line;
      EXPECT_GT(metres, airMetres) << line;
      EXPECT_LT(metres, 3 * airMetres) << line;
      EXPECT_GT(seconds, 0) << line;
    }
  }
  // The demo route has an alternative that differs enough from the main route.
  EXPECT_GE(reportCount, 2) << written;
  EXPECT_EQ(line.rfind("  summary: ", 0), 0u) << line;
  std::getline(managerLines, line);
  EXPECT_NE(line.find("MC"), std::string::npos) << line;
  std::getline(managerLines, line);
  EXPECT_EQ(line.rfind("  points: ", 0), 0u) << line;
  EXPECT_GT(std::stoi(line.substr(10)), 1) << line;
  std::getline(managerLines, line);
  EXPECT_EQ(line, "all routes completed");
}

}  // namespace
