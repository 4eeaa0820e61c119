// The demo route the executable prints, against the same routes computed by a route solver
// in this process over the compiled Monaco, and the route manager's reports of it, on board,
// from the route server stand-in's program online and in hybrid mode, and asked on the device
// in the route server's forms. The routing map is one per process: this executable's is
// Monaco's.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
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
#include "tests/tools/standin/program_process.h"

namespace {

using YonderpicksRouteDemo = YonderpicksRunTest;

constexpr double kNearRoadMetres = 30;

// One line of the route manager's reports: "route CODE id ID METRES m SECONDS s final".
struct ReportLine {
  int code = 0;
  int id = 0;
  int metres = 0;
  int seconds = 0;
  std::string notification;
};

ReportLine reportLine(const std::string& line) {
  std::istringstream fields(line);
  std::string word;
  std::string metreUnit;
  std::string secondUnit;
  ReportLine report;
  fields >> word >> report.code >> word >> report.id >> report.metres >> metreUnit >>
      report.seconds >> secondUnit >> report.notification;
  return report;
}

double matchedMetres(const SSegmentForRoutingMatching& match) {
  return greatCircleMetres(match.position.x, match.position.y, match.projected.x,
                           match.projected.y);
}

TEST_F(YonderpicksRouteDemo,
       PrintsTheRoutesASolverTheRouteManagerAndTheRouteServerComputeAcrossMonaco) {
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  const std::filesystem::path version = monaco_manifest::versionFolder(manifest);
  const std::filesystem::path out = folder_ / "out";
  // The route server stand-in's program on the same version, as scripts/demo starts it.
  setenv("YPK_BUNDLE_DIR", YPK_BUILT_BUNDLE, 1);
  standin::testing::ProgramProcess routeServer(ROUTESERVER_SERVICE_EXECUTABLE,
                                               {"--map", version.string()});
  std::smatch address;
  const std::string listening = routeServer.readLine();
  ASSERT_TRUE(
      std::regex_match(listening, address, std::regex(R"(routes http://(127\.0\.0\.1:\d+)/\n)")))
      << listening;
  const auto finished = runYonderpicks(
      {"--route-demo", version.string(), "--out", out.string(), "--route-host", address[1]},
      folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
  const std::string written = readFile(out / "route-monaco.txt");
  EXPECT_EQ(finished.out, written + (out / "route-monaco.txt").string() + "\n");

  const auto solver = monaco_solver::monaco().makeSolver();
  std::size_t roadPages = 0;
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
    // The road pages the route server's answer carries for it.
    SRouteSolverInput withPages = demoRouteInput(mode);
    withPages.computeFlags |= static_cast<int32_t>(CRoute::kCrossPagesContent);
    CRoute paged(0, "");
    ASSERT_EQ(solver->RouteOnboard(withPages, paged, false), eSUCCESS);
    roadPages = paged.pages.size();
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
  ReportLine onBoard;
  while (std::getline(managerLines, line) && line.rfind("route ", 0) == 0) {
    const ReportLine report = reportLine(line);
    EXPECT_TRUE(report.code == 600 || report.code == 907) << line;
    EXPECT_TRUE(ids.insert(report.id).second) << line;
    if (reportCount++ == 0) {
      onBoard = report;
      EXPECT_EQ(report.code, 600) << line;
      EXPECT_EQ(report.notification, "final") << line;
      EXPECT_GT(report.metres, airMetres) << line;
      EXPECT_LT(report.metres, 3 * airMetres) << line;
      EXPECT_GT(report.seconds, 0) << line;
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

  // Online, the route server's answer to the request the stand-in printed, rebuilt on the
  // device from the answer's road pages: the same route as on board.
  std::getline(managerLines, line);
  EXPECT_EQ(line, "The demo route from the route server, asked online (connection mode 0):");
  const std::string request = routeServer.readLine();
  EXPECT_EQ(request.rfind("/calcroute/json/1.0/en/?start=43.7274,7.4174&dest=43.7469,7.4339&", 0),
            0u)
      << request;
  EXPECT_NE(request.find("&profile=carFastest&profileCode=0&"), std::string::npos) << request;
  EXPECT_NE(request.find("&response_type=tiles&segTiles=yes"), std::string::npos) << request;
  std::getline(managerLines, line);
  const ReportLine online = reportLine(line);
  EXPECT_EQ(online.code, 600) << line;
  EXPECT_EQ(online.metres, onBoard.metres) << line;
  EXPECT_EQ(online.seconds, onBoard.seconds) << line;
  EXPECT_EQ(online.notification, "final") << line;
  std::getline(managerLines, line);
  std::smatch pages;
  ASSERT_TRUE(std::regex_match(
      line, pages, std::regex(R"(  from the route server, rebuilt from (\d+) road pages)")))
      << line;
  EXPECT_GT(roadPages, 1u);
  EXPECT_EQ(std::stoul(pages[1]), roadPages) << line;

  // In hybrid mode the device has every tile, so it keeps its own route.
  std::getline(managerLines, line);
  EXPECT_EQ(line, "The same route in hybrid mode (connection mode 2):");
  std::getline(managerLines, line);
  EXPECT_EQ(line, "  Router log: Hybrid mode: do NOT go online.");
  std::getline(managerLines, line);
  const ReportLine hybrid = reportLine(line);
  EXPECT_EQ(hybrid.code, 600) << line;
  EXPECT_EQ(hybrid.metres, onBoard.metres) << line;
  EXPECT_EQ(routeServer.stopWith(SIGTERM), 0);

  // On the device in both forms of the route server's requests: the same route.
  std::getline(managerLines, line);
  EXPECT_EQ(line,
            "The demo route asked on the device in the route server's own form and in the Inrix "
            "form:");
  for (const std::string& form : {demoRouteRequestText(), demoRouteInrixRequestText()}) {
    std::getline(managerLines, line);
    EXPECT_EQ(line, "  " + form);
    std::getline(managerLines, line);
    std::smatch answer;
    ASSERT_TRUE(
        std::regex_match(line, answer, std::regex(R"(    apiCode 600, routelength ([0-9.]+))")))
        << line;
    EXPECT_NEAR(std::stod(answer[1]), onBoard.metres, 1.0) << line;
  }
  EXPECT_FALSE(std::getline(managerLines, line)) << line;
}

}  // namespace
