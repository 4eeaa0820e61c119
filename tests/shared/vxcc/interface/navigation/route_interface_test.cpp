// The routing rows of the flat interface over an engine started on the street grid that mapc
// compiles: requests, lookups, the cache, blocks, the view's route box and bad input. The
// routing map is one per process: this executable's is the grid's.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/navigation/VXRouteBlockInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteCacheInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteViewInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteInfo.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace {

using namespace std::chrono_literals;
using route_reports::Report;

// Route computations in these tests are waited for up to a minute.
constexpr auto kRouteTimeout = 60s;
constexpr int kOnBoard = 1;
// Named for the points, items and countries the request asks for. The points-only case drops to 1,
// and its summary then answers 21.
constexpr int kPointsItemsAndCountries = 1 | 2 | 8;

// Compiled once, on first use, and shared by every test in the process. SetUp checks that it
// compiled and prints the compile log if not.
street_grid::CompiledStreetGrid& grid() {
  static street_grid::CompiledStreetGrid compiled;
  return compiled;
}

// A request between two grid places, on board and car-fastest, asking for points, items and
// countries. Callers change fields afterwards.
VXRouteRequest gridRequest(const street_grid::Place& from, const street_grid::Place& to) {
  VXRouteRequest request;
  request.startLongitude = from.longitude;
  request.startLatitude = from.latitude;
  request.destinationLongitude = to.longitude;
  request.destinationLatitude = to.latitude;
  request.connectionMode = kOnBoard;
  request.routeMode = kRouteModeCarFastest;
  request.optionBits = kPointsItemsAndCountries;
  return request;
}

// The box two places span in Mercator, with the minimum and maximum taken per axis, so the order
// of the places does not matter.
MercatorBox boxOf(const street_grid::Place& a, const street_grid::Place& b) {
  const MercatorPosition pa = a.mercator();
  const MercatorPosition pb = b.mercator();
  return {std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x), std::max(pa.y, pb.y)};
}

// Compares each edge exactly, so a box off by one unit fails.
void expectBox(const MercatorBox& box, const MercatorBox& expected) {
  EXPECT_EQ(box.minX, expected.minX);
  EXPECT_EQ(box.minY, expected.minY);
  EXPECT_EQ(box.maxX, expected.maxX);
  EXPECT_EQ(box.maxY, expected.maxY);
}

// Starts an engine on the compiled grid, with API and router logs written to files and route
// reports listened to from before start().
class RouteInterfaceTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    // The base setup runs first, so the parameters it prepares exist before they are changed here.
    ScratchEngineTest::SetUp();
    ASSERT_TRUE(grid().compiled) << grid().compileLog();
    parameters.dataPaths[0] = grid().dataPath;
    parameters.router.routingConfigPath = YPK_BUILT_ROUTING;
    parameters.advisor.visualAdvicePath = scratch / "routes";
    EngineLog& log = EngineLog::instance();
    // Logging is set up before start(), so the engine's first calls already reach the files that
    // apiLog and routerLog read.
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
    ASSERT_TRUE(log.setLogFolder(logs.path(), 0));
    // Listening begins before start(), so no report from the engine is missed.
    reports = &route_reports::listen();
    start();
    renderer().frameTimer().stop();
  }

  static MapRenderer& renderer() { return *VXEngineState::instance().renderer; }
  static RouteManager& manager() { return *VXEngineState::instance().routeManager; }
  std::string apiLog() const { return readWholeFile(logs / "VX_API.appLog"); }
  std::string routerLog() const { return readWholeFile(logs / "Router.appLog"); }

  // Requests the route and waits for its report and the end of all reports.
  Report routeAcross(const street_grid::Place& from, const street_grid::Place& to) {
    // Two new reports are expected, the route's own and then the end of all reports. The route's
    // is the first one after before, and drawing it fits the view to the route.
    const std::size_t before = reports->snapshot().size();
    VX_SetRoute(gridRequest(from, to), true);
    EXPECT_TRUE(reports->waitFor(before + 2, kRouteTimeout));
    const std::vector<Report> arrived = reports->snapshot();
    EXPECT_EQ(arrived.back(), route_reports::kAllCompleted);
    return arrived[before];
  }

  // The folder the engine log writes into.
  ScratchFolder logs;
  // Set in SetUp from route_reports::listen(); it collects the reports in arrival order.
  route_reports::Recorder* reports = nullptr;
};

TEST_F(RouteInterfaceTest, ARequestedRouteIsReportedReadBackKeptAndLoaded) {
  const street_grid::Place start = street_grid::junction(0, 0);
  const street_grid::Place destination = street_grid::junction(4, 4);
  const Report route = routeAcross(start, destination);
  // The tests take 600 as the code of a route computed in full.
  ASSERT_EQ(route.code, 600);
  EXPECT_EQ(route.finalNotification, 1);
  EXPECT_GT(route.distance, 0);
  const int id = route.routeId;
  EXPECT_EQ(renderer().liveView().fitToRouteEnabled, 1);

  // With one route, index 0 answers its id, and it is the current route.
  EXPECT_EQ(VX_GetRouteIdFromIndex(0), id);
  EXPECT_EQ(VX_GetCurrentRouteIndex(), 0);
  std::vector<double> coordinates;
  // Points come as longitude, latitude pairs, with the first pair at the start.
  ASSERT_EQ(VX_GetRouteByUniqueIdAsGPSPoints(id, coordinates), 0);
  ASSERT_GE(coordinates.size(), 4u);
  EXPECT_NEAR(coordinates[0], start.longitude, 1e-3);
  EXPECT_NEAR(coordinates[1], start.latitude, 1e-3);
  std::vector<std::string> summary;
  bool complete = false;
  ASSERT_EQ(VX_GetRouteSummary(id, summary, complete), 0);
  EXPECT_FALSE(summary.empty());
  std::vector<std::string> countries;
  EXPECT_EQ(VX_GetRouteByUniqueIdAsTraversedCountries(id, countries), 0);
  EXPECT_EQ(countries, std::vector<std::string>{"FR"});
  VXRouteInfo info;
  ASSERT_EQ(VX_GetRouteInfo(id, info), 0);
  EXPECT_EQ(info.routeId, id);
  EXPECT_EQ(info.routeMode, kRouteModeCarFastest);

  // An ordinary finished route is kept, once, and loaded back under its own id.
  EXPECT_EQ(VX_CacheRoute(id), 0);
  // Caching the same id again still answers 0.
  EXPECT_EQ(VX_CacheRoute(id), 0);
  std::size_t before = reports->snapshot().size();
  VX_LoadCachedRoute(id);
  ASSERT_TRUE(reports->waitFor(before + 2, kRouteTimeout));
  std::vector<Report> arrived = reports->snapshot();
  EXPECT_EQ(arrived[before].routeId, id);
  EXPECT_EQ(arrived[before + 1], route_reports::kAllCompleted);

  // A cached id no route has fails, and leaves a live folder of that id where it is.
  const int unknown = id + 1000;
  const std::filesystem::path liveFolder =
      std::filesystem::path(scratch / "routes") / std::to_string(unknown);
  std::filesystem::create_directories(liveFolder);
  writeWholeFile((liveFolder / "kept").string(), "x");
  before = reports->snapshot().size();
  VX_LoadCachedRoute(unknown);
  // The failure is followed by the end of all reports, like any finished computation; the
  // next request must not count that late end as its own.
  ASSERT_TRUE(reports->waitFor(before + 2, kRouteTimeout));
  // The failure is reported with code 683 under the unknown id.
  EXPECT_EQ(reports->snapshot()[before], (Report{683, unknown, 0, 0, 1}));
  EXPECT_EQ(reports->snapshot()[before + 1], route_reports::kAllCompleted);
  // The live folder and its file are left where they are.
  EXPECT_TRUE(std::filesystem::exists(liveFolder / "kept"));

  // The road ahead of the loaded route, blocked for the whole metres given.
  routeAcross(start, destination);
  // 150.9 metres is logged at the API as given and blocked as 150: the fraction is cut off.
  VX_BlockRoads(150.9);
  EXPECT_NE(routerLog().find("Block previous route from segment 0 for 150 meters"),
            std::string::npos);

  // The view takes the middle of the route's box.
  VX_ZoomToRoute(1.0f, 1.0f, 10, 10, 10, 10);
  const VXViewState view = renderer().liveView();
  // The centre is the midpoint of the box. The edges are summed in 64 bits so two large
  // coordinates do not overflow int before halving, then the result is taken as float.
  EXPECT_DOUBLE_EQ(view.centerX,
                   static_cast<float>((int64_t{view.routeBox.minX} + view.routeBox.maxX) / 2));
  EXPECT_DOUBLE_EQ(view.centerY,
                   static_cast<float>((int64_t{view.routeBox.minY} + view.routeBox.maxY) / 2));

  const std::string log = apiLog();
  // Each call above must have left its line in the API log.
  for (const std::string& line : std::vector<std::string>{
           "VX_SetRoute ibZoomToRoute 1", "VX_GetRouteIdFromIndex 0", "VX_GetCurrentRouteIndex",
           "VX_GetRouteByUniqueIdAsGPSPoints " + std::to_string(id),
           "VX_GetRouteSummary " + std::to_string(id), "VX_CacheRoute " + std::to_string(id),
           "VX_LoadCachedRoute " + std::to_string(unknown), "VX_BlockRoads 150.9",
           "VX_ZoomToRoute 1.000000 1.000000 10 10 10 10"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(RouteInterfaceTest, TheDrawSwitchDecidesWhetherTheRequestSetsTheRouteBox) {
  const street_grid::Place a = street_grid::junction(0, 0);
  const street_grid::Place b = street_grid::junction(1, 1);
  const street_grid::Place c = street_grid::junction(3, 4);
  // No route is computed before the box is read: the manager's thread is held.
  manager().armComputationLatch();
  // With drawn false the request itself sets the route box to its ends' box and leaves fitting
  // off. A request with request switch 3 off leaves the box as it was.
  VX_SetRoute(gridRequest(a, b), false);
  expectBox(renderer().liveView().routeBox, boxOf(a, b));
  EXPECT_EQ(renderer().liveView().fitToRouteEnabled, 0);
  VXRouteRequest hidden = gridRequest(b, c);
  hidden.options.requestSwitches[3] = false;
  VX_SetRoute(hidden, false);
  expectBox(renderer().liveView().routeBox, boxOf(a, b));
  // Cleared while held: nothing is reported of it.
  ASSERT_TRUE(manager().waitAtComputationLatch(kRouteTimeout));
  VX_ClearRoutes(0);
  // Whatever the stopped computation leaves is the clear's: cancelled, with the cancel's api
  // code, and told to nobody.
  const auto stopped = std::make_shared<CRoute>(4711, std::string());
  // It is marked as failed, yet publishing it after the clear turns it into a cancel.
  stopped->setStatus(eCOMPUTATION_ERROR);
  manager().publishComputation(stopped, SRouteManagerInput(), false, false);
  EXPECT_EQ(stopped->status, eCOMPUTATION_CANCELED);
  EXPECT_EQ(stopped->apiCode, kApiCodeCanceled);
  // Released only after the clear and the publish, so the held computation has nothing left to
  // report.
  manager().releaseComputationLatch();
  // No report arrives within a second, and no route remains at index 0.
  EXPECT_FALSE(reports->waitFor(1, 1s));
  EXPECT_EQ(VX_GetRouteIdFromIndex(0), 0);
  EXPECT_NE(apiLog().find("VX_ClearRoutes 0"), std::string::npos);
}

TEST_F(RouteInterfaceTest, AFinishedRouteShowsItsOwnBoxInTheLiveViewWhileTheViewIsRead) {
  // Against the one-way row: the route leaves the row, so its box is not the box of its ends.
  const street_grid::Place from = street_grid::junction(street_grid::kOneWayRow, 3);
  const street_grid::Place to = street_grid::junction(street_grid::kOneWayRow, 1);
  std::atomic<bool> reading{true};
  // Reads the live view the whole time the route is computed, so its box is written while it is
  // being read.
  std::thread reader([&reading] {
    while (reading.load()) {
      (void)renderer().liveView();
    }
  });
  const Report report = routeAcross(from, to);
  reading.store(false);
  reader.join();
  ASSERT_EQ(report.code, 600);
  std::shared_ptr<CRoute> route;
  ASSERT_EQ(manager().findRoute(report.routeId, route), RouteManager::kAnswerDone);
  const MercatorBox routeBox{route->mercBBox.minimum.x, route->mercBBox.minimum.y,
                             route->mercBBox.maximum.x, route->mercBBox.maximum.y};
  const MercatorBox ends = boxOf(from, to);
  // The route's box is taller than its ends' box, showing that the route left the row.
  EXPECT_GT(int64_t{routeBox.maxY} - routeBox.minY, int64_t{ends.maxY} - ends.minY);
  // The view holds the route's own box, not the box of its ends.
  expectBox(renderer().liveView().routeBox, routeBox);
}

TEST_F(RouteInterfaceTest, BadInputPostsNothingAndUnknownIdsChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const street_grid::Place a = street_grid::junction(0, 0);
  const street_grid::Place b = street_grid::junction(2, 3);
  // Requests with a position that is no number post nothing.
  const struct {
    const char* name;
    VXRouteRequest request;
  } requests[] = {
      {"start",
       [&] {
         auto r = gridRequest(a, b);
         r.startLongitude = nan;
         return r;
       }()},
      {"destination",
       [&] {
         auto r = gridRequest(a, b);
         r.destinationLatitude = infinity;
         return r;
       }()},
      {"via",
       [&] {
         auto r = gridRequest(a, b);
         r.options.viaPoints.push_back({7, std::numeric_limits<float>::quiet_NaN(), 43.6f});
         return r;
       }()},
  };
  for (const auto& c : requests) {
    VX_SetRoute(c.request, true);
    // No pending work and no route state after each request: it was dropped before posting.
    EXPECT_EQ(manager().pendingFlags(), 0u) << c.name;
    EXPECT_EQ(manager().routeState(), RouteManager::kRouteStateNone) << c.name;
  }
  VX_SetRouteLongLat(nan, a.latitude, b.longitude, b.latitude, kOnBoard, kRouteModeCarFastest,
                     kPointsItemsAndCountries, false, {});
  EXPECT_EQ(manager().pendingFlags(), 0u);
  // A null GPX path still logs the call, with NULL in place of the path.
  VX_SetRouteFromGpxFile(nullptr, kRouteModeCarFastest, 0);
  EXPECT_NE(apiLog().find("VX_SetRouteFromGpxFile NULL 1 0"), std::string::npos);

  VXIncidentsOnRoute incidentIds;
  // Asked before any route, the incident ids of id 0 answer 20.
  EXPECT_EQ(VX_GetRouteByUniqueIdAsIncidentIds(0, incidentIds), 20);
  const Report route = routeAcross(a, b);
  ASSERT_EQ(route.code, 600);
  // One past the only route's id, so no route has it.
  const int unknown = route.routeId + 1;
  // A via point with an infinite longitude is not posted either.
  VX_AddViaPoint({5, std::numeric_limits<float>::infinity(), 43.6f}, 0);
  EXPECT_EQ(manager().pendingFlags(), 0u);

  std::vector<std::string> texts;
  bool complete = false;
  std::vector<double> coordinates;
  std::vector<VXExtendedPointRouteInfo> points;
  std::map<VXIncidentIdAndDistance, VXTrafficIncidentInfo> incidents;
  VXRouteInfo info;
  // Braced initialisation runs the lookups in the order written, all before any check below.
  // Unknown ids answer 23 for reads and caching, an index outside the routes answers 0, and
  // setting an unknown id as current answers 1.
  const struct {
    const char* name;
    int answer;
    int expected;
  } lookups[] = {
      {"summary", VX_GetRouteSummary(unknown, texts, complete), 23},
      {"points", VX_GetRouteByUniqueIdAsGPSPoints(unknown, coordinates), 23},
      {"extended points", VX_GetRouteByUniqueIdAsExtendedPoints(unknown, points), 23},
      {"countries", VX_GetRouteByUniqueIdAsTraversedCountries(unknown, texts), 23},
      {"info", VX_GetRouteInfo(unknown, info), 23},
      {"cache", VX_CacheRoute(unknown), 23},
      {"index -1", VX_GetRouteIdFromIndex(-1), 0},
      {"index past the routes", VX_GetRouteIdFromIndex(INT_MAX), 0},
      {"current of an unknown id", VX_SetCurrentRouteByUniqueId(unknown), 1},
      {"pedestrian of a route the map does not hold", VX_PedestrianRouteByUniqueId(unknown, 1), 0},
      // No traffic data: the incidents on the route are not available.
      {"incident ids", VX_GetRouteByUniqueIdAsIncidentIds(route.routeId, incidentIds), 11},
      {"incidents", VX_GetIncidentsOnRouteByUniqueId(route.routeId, incidents, 0), 11},
  };
  for (const auto& c : lookups) {
    EXPECT_EQ(c.answer, c.expected) << c.name;
  }
  // Info's routeId reads -1 after the failed lookup.
  EXPECT_EQ(info.routeId, -1);
  // The lookups changed nothing: the route is still at index 0.
  EXPECT_EQ(VX_GetRouteIdFromIndex(0), route.routeId);

  // Distances the int range cannot hold saturate; one that is no number blocks nothing.
  const struct {
    double metres;
    const char* line;
  } blocks[] = {
      {nan, "for 0 meters"},
      {1e30, "for 2147483647 meters"},
      {-1e30, "for -2147483648 meters"},
  };
  for (const auto& c : blocks) {
    VX_BlockRoads(c.metres);
    EXPECT_NE(routerLog().find(c.line), std::string::npos) << c.metres;
  }
}

// A route read as the manager holds it: shaped by the test as a computation in progress
// would leave it, under the route's write lock.
void shapeRoute(CRoute& route, RouteStatus status, int32_t source) {
  // Takes the route's lock exclusively, so readers see the status and source change together.
  std::unique_lock writing(route.lock);
  route.setStatus(status);
  route.source = source;
}

// Each case reshapes the one computed route and sets the solver's progress, then checks what the
// lookups answer.
TEST_F(RouteInterfaceTest, AnUnfinishedLastRouteIsHiddenUntilItIsUsable) {
  const Report reported = routeAcross(street_grid::junction(0, 0), street_grid::junction(2, 3));
  ASSERT_EQ(reported.code, 600);
  const int id = reported.routeId;
  std::shared_ptr<CRoute> route;
  ASSERT_EQ(manager().findRoute(id, route), RouteManager::kAnswerDone);

  constexpr int32_t kOnBoardSource = CRouterOutput::kSourceOnboard;
  constexpr int32_t kServerSource = CRouterOutput::kSourceServer;
  // Only a route from the route server counts before its end, and only beyond 40 km; a
  // readable unfinished route still has no points, summary or place in the cache.
  const struct {
    const char* name;
    RouteStatus status;
    int32_t source;
    float progress;
    int idAtIndex0;
    int info;
    int points;
    int summary;
    int cache;
  } cases[] = {
      {"on board, unfinished", eIN_PROGRESS, kOnBoardSource, 40000.5f, 0, 23, 23, 23, 23},
      {"from the server, at 40 km", eIN_PROGRESS, kServerSource, 40000.0f, 0, 23, 23, 23, 23},
      {"from the server, beyond 40 km", eIN_PROGRESS, kServerSource, 40000.5f, id, 0, 20, 20, 23},
      {"finished", eSUCCESS, kOnBoardSource, 0.0f, id, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    shapeRoute(*route, c.status, c.source);
    // A progress of exactly 40000 still hides the server route, while 40000.5 shows it. The
    // on-board route stays hidden at either value.
    manager().setSolverProgressForTesting(c.progress);
    VXRouteInfo info;
    std::vector<double> coordinates;
    std::vector<std::string> summary;
    bool complete = false;
    EXPECT_EQ(VX_GetRouteIdFromIndex(0), c.idAtIndex0) << c.name;
    EXPECT_EQ(VX_GetRouteInfo(id, info), c.info) << c.name;
    // A failed info lookup leaves routeId at -1; a good one fills in the id.
    EXPECT_EQ(info.routeId, c.info == 0 ? id : -1) << c.name;
    EXPECT_EQ(VX_GetRouteByUniqueIdAsGPSPoints(id, coordinates), c.points) << c.name;
    EXPECT_EQ(VX_GetRouteSummary(id, summary, complete), c.summary) << c.name;
    EXPECT_EQ(VX_CacheRoute(id), c.cache) << c.name;
  }

  // The middle of the Mercator world is where the equator meets the prime meridian.
  {
    std::unique_lock writing(route->lock);
    // One x, y pair, read back as one longitude, latitude pair.
    route->mercatorPoints = {1 << 24, 1 << 24};
  }
  std::vector<double> coordinates;
  ASSERT_EQ(VX_GetRouteByUniqueIdAsGPSPoints(id, coordinates), 0);
  EXPECT_EQ(coordinates, (std::vector<double>{0.0, 0.0}));
}

// Four requests cover via points with live traffic, a motorway, a ferry and points-only options.
// Each route's information must match what it passed.
TEST_F(RouteInterfaceTest, TheRouteInformationAndSummaryFollowWhatEachRouteHolds) {
  const street_grid::Place firstVia = street_grid::junction(1, 2);
  const street_grid::Place secondVia = street_grid::junction(3, 1);
  VXRouteRequest viaRoute = gridRequest(street_grid::junction(1, 0), street_grid::junction(4, 3));
  viaRoute.routeMode = kRouteModeCarShortest;
  viaRoute.options.routeFlags.useLiveTraffic = true;
  viaRoute.options.viaPoints = {
      {11, static_cast<float>(firstVia.longitude), static_cast<float>(firstVia.latitude)},
      {12, static_cast<float>(secondVia.longitude), static_cast<float>(secondVia.latitude)}};
  VXRouteRequest ferryRoute = gridRequest(street_grid::junction(3, 0), street_grid::kFarShore);
  ferryRoute.routeMode = kRouteModePedestrian;
  VXRouteRequest pointsOnly = gridRequest(street_grid::junction(0, 1), street_grid::junction(1, 3));
  // Only bit 1: the route has points but no items, so its summary answers 21.
  pointsOnly.optionBits = 1;
  const VXRouteRequest motorwayRoute =
      gridRequest(street_grid::junction(2, 4), street_grid::kMotorwayNorth);
  const struct {
    const char* name;
    VXRouteRequest request;
    bool highways;
    bool tolls;
    bool ferries;
    std::vector<street_grid::Place> vias;
    int summary;
  } cases[] = {
      {"two via points, live traffic", viaRoute, false, false, false, {firstVia, secondVia}, 0},
      {"onto the motorway", motorwayRoute, true, false, false, {}, 0},
      {"across the ferry", ferryRoute, false, false, true, {}, 0},
      {"points only: no items", pointsOnly, false, false, false, {}, 21},
  };
  for (const auto& c : cases) {
    const std::size_t before = reports->snapshot().size();
    VX_SetRoute(c.request, false);
    ASSERT_TRUE(reports->waitFor(before + 2, kRouteTimeout)) << c.name;
    const Report route = reports->snapshot()[before];
    ASSERT_EQ(route.code, 600) << c.name;

    VXRouteInfo info;
    ASSERT_EQ(VX_GetRouteInfo(route.routeId, info), 0) << c.name;
    EXPECT_NE(apiLog().find("VX_GetRouteInfo " + std::to_string(route.routeId)), std::string::npos)
        << c.name;
    EXPECT_EQ(info.routeId, route.routeId) << c.name;
    EXPECT_EQ(info.routeMode, c.request.routeMode) << c.name;
    EXPECT_EQ(info.hasHighways, c.highways) << c.name;
    EXPECT_EQ(info.hasTolls, c.tolls) << c.name;
    EXPECT_EQ(info.hasFerries, c.ferries) << c.name;
    EXPECT_EQ(info.estimatedTime, route.time) << c.name;
    // No traffic is known: the time without it is the route's time.
    EXPECT_EQ(info.timeWithoutTraffic, route.time) << c.name;
    EXPECT_EQ(info.usesLiveTraffic, c.request.options.routeFlags.useLiveTraffic) << c.name;
    // Each via point passed, in visiting order, with the time and distance to it from the
    // start and the place on the road it was matched to.
    ASSERT_EQ(info.viaPoints.size(), c.vias.size()) << c.name;
    // Starting at 0 means the first via point must lie beyond the start, and each later one beyond
    // the one before.
    int lastTime = 0;
    int lastDistance = 0;
    for (std::size_t i = 0; i < c.vias.size(); ++i) {
      const VXViaPointInfo& via = info.viaPoints[i];
      EXPECT_EQ(via.id, c.request.options.viaPoints[i].identifier) << c.name;
      EXPECT_GT(via.timeTo, lastTime) << c.name;
      EXPECT_GT(via.distanceTo, lastDistance) << c.name;
      EXPECT_NEAR(via.longitude, c.vias[i].longitude, 1e-4) << c.name;
      EXPECT_NEAR(via.latitude, c.vias[i].latitude, 1e-4) << c.name;
      lastTime = via.timeTo;
      lastDistance = via.distanceTo;
    }
    // The last via point comes before the destination in both time and distance.
    EXPECT_LT(lastTime, route.time) << c.name;
    EXPECT_LT(lastDistance, route.distance) << c.name;

    std::vector<std::string> summary;
    bool complete = false;
    EXPECT_EQ(VX_GetRouteSummary(route.routeId, summary, complete), c.summary) << c.name;
  }
}

// Incidents published into the running traffic manager (state 3) reach the route's incident
// ids: a closure on one of its items is named once, with its distance and time from the
// route's start and the length of road it covers.
TEST_F(RouteInterfaceTest, TheIncidentIdsOfARouteNameAClosureOnIt) {
  const Report route = routeAcross(street_grid::junction(0, 0), street_grid::junction(4, 4));
  ASSERT_EQ(route.code, 600);
  const std::shared_ptr<CRoute> drawn = manager().drawnCurrentRoute();
  ASSERT_NE(drawn, nullptr);
  std::vector<std::shared_ptr<RouteItem>> items;
  {
    std::shared_lock read(drawn->lock);
    items = drawn->items;
  }
  ASSERT_GE(items.size(), 3u);
  // The middle item has items on both sides. With 3 items it is item 1, and item 2 follows it.
  const std::size_t middle = items.size() / 2;
  const RouteItem& closedItem = *items[middle];

  const std::shared_ptr<TrafficManager> traffic = TrafficManager::create(nullptr);
  // Created from nullptr and set to mode 3. The assertion checks it is in that state before the
  // incident is published.
  traffic->setRoutingMode(3);
  ASSERT_EQ(traffic->getServiceState(), 3);
  Incident closure;
  closure.id = 77;
  closure.openCode = 0;
  TrafficSegmentRecord segment;
  segment.tileId = closedItem.tileId;
  // The item's segDir holds the segment index above its lowest bit and the direction in that bit:
  // segDir 7 is segment 3, direction 1.
  segment.segmentIndex = closedItem.segDir >> 1;
  segment.direction = static_cast<uint8_t>(closedItem.segDir & 1);
  segment.buckets = {0};
  closure.segments = {segment};
  // Published under the closed item's tile, so the route's lookup finds it there.
  traffic->publishIncidentTile(closedItem.tileId, buildIncidentTile(closedItem.tileId, {closure}));

  VXIncidentsOnRoute incidents;
  ASSERT_EQ(VX_GetRouteByUniqueIdAsIncidentIds(route.routeId, incidents), 0);
  ASSERT_EQ(incidents.size(), 1u);
  const auto& [where, stretch] = *incidents.begin();
  EXPECT_EQ(where.incidentId, 77);
  // The distance and time from the start are the first item's remaining distance and time minus
  // the closed item's.
  EXPECT_EQ(where.distance, items[0]->distanceToDestination - closedItem.distanceToDestination);
  EXPECT_EQ(stretch.time, items[0]->timeToDestination - closedItem.timeToDestination);
  // The covered length runs from the closed item to the one after it.
  EXPECT_EQ(stretch.length,
            closedItem.distanceToDestination - items[middle + 1]->distanceToDestination);
}

}  // namespace
