// A route rebuilt from road pages as a route server sends them, on the street grid: pages
// that are not here or name what the map does not hold, and short searches inside a page.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::directed;
using grid_solver::grid;
using street_grid::junction;
using street_grid::Place;

// Each test gets a fresh car solver with the tiles around junction (2,2) loaded. A directed id
// holds the tile in its bits above 13 and the index inside the tile in its low 13 bits. For
// example, 5*8192+7 = 40967 gives tile 5 and entry 7.
class OnlinePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid().compiled) << grid().compileLog();
    solver = std::make_unique<RouteSolver>(grid().access.get(), nullptr, 0, false, grid().router,
                                           true);
    ASSERT_EQ(grid_solver::setUp(*solver, kRouteModeCarFastest), eSUCCESS);
    const MercatorPosition centre = junction(2, 2).mercator();
    solver->loadTilesAround(centre.x, centre.y, 8000, 4);
    along = directed(junction(1, 0), junction(1, 1));
    // directed gives UINT32_MAX when the junctions are not joined by a segment.
    ASSERT_NE(along, UINT32_MAX);
    tile = static_cast<int32_t>(along >> 13);
  }

  // A request from a point a quarter along `first` to one three quarters along `last`.
  static SRouteSolverInput requestAlong(const Place& a, const Place& b, const Place& c,
                                        const Place& d) {
    SRouteSolverInput request;
    request.routeProfile.fromRouteMode(kRouteModeCarFastest);
    request.computeFlags = 0x10;
    const MercatorPosition from = a.mercator();
    const MercatorPosition to = b.mercator();
    // For example, from.x 1000 and to.x 1400 give 1000 + 400/4 = 1100.
    request.startMercator = {from.x + (to.x - from.x) / 4, from.y + (to.y - from.y) / 4};
    const MercatorPosition end = c.mercator();
    const MercatorPosition beyond = d.mercator();
    // For example, end.x 2000 and beyond.x 2400 give 2000 + 3*400/4 = 2300.
    request.destinationMercator = {end.x + 3 * (beyond.x - end.x) / 4,
                                   end.y + 3 * (beyond.y - end.y) / 4};
    return request;
  }

  // Sets only the page number, entry and exit; segDirs, segTimes, cross pages and terrain stay
  // empty.
  RoadPage pageOf(int32_t page, int32_t in, int32_t out) const {
    RoadPage result;
    result.page = page;
    result.inSegDir = in;
    result.outSegDir = out;
    return result;
  }

  // The totals 300 and 60 are checked against the solver's totals after preparation.
  ServerRouteResult answerOf(const RoadPage& page) const {
    ServerRouteResult answer;
    answer.pages.push_back(page);
    answer.routeLength = 300.0f;
    answer.duration = 60.0f;
    return answer;
  }

  std::unique_ptr<RouteSolver> solver;
  uint32_t along = 0;
  int32_t tile = 0;
};

TEST_F(OnlinePagesTest, AnAnswerWithoutPagesIsRefused) {
  CRoute route(0, "");
  // With no pages, preparation fails and the route's source stays none.
  EXPECT_EQ(solver->prepareOnlineComputation(ServerRouteResult(), SRouteSolverInput(), route),
            eINVALID_PARAMS);
  EXPECT_EQ(route.source, CRouterOutput::kSourceNone);
}

TEST_F(OnlinePagesTest, TheAnswersMatchesAndTotalsAreTakenOver) {
  CRoute route(0, "");
  RoadPage page = pageOf(tile, 7, 12);
  ServerRouteResult answer = answerOf(page);
  answer.startPointIndex = 2;
  answer.startOffset = 0.25f;
  answer.destinationPointIndex = 1;
  answer.destinationOffset = 0.5f;
  const SRouteSolverInput request =
      requestAlong(junction(1, 0), junction(1, 1), junction(1, 1), junction(1, 2));
  ASSERT_EQ(solver->prepareOnlineComputation(answer, request, route), eSUCCESS);
  EXPECT_EQ(route.source, CRouterOutput::kSourceServer);
  EXPECT_TRUE(solver->onlineMode);
  // Segment index and direction come from matching the request's positions; point index and offset
  // are copied from the answer. The running length starts at zero.
  EXPECT_EQ(solver->startMatch.tileId, tile);
  EXPECT_EQ(solver->startMatch.segmentIndex, 3);
  EXPECT_EQ(solver->startMatch.pointIndex, 2);
  EXPECT_EQ(solver->startMatch.pieceOffset, 0.25f);
  EXPECT_EQ(solver->startMatch.direction, 1);
  EXPECT_EQ(solver->destinationMatch.segmentIndex, 6);
  EXPECT_EQ(solver->destinationMatch.pointIndex, 1);
  EXPECT_EQ(solver->destinationMatch.direction, 2);
  EXPECT_EQ(solver->totals.length, 300.0f);
  EXPECT_EQ(solver->totals.duration, 60.0f);
  EXPECT_EQ(solver->totals.runningLength, 0.0f);
}

TEST_F(OnlinePagesTest, PagesTheMapDoesNotHoldAreMissing) {
  RouterLogFolder log;
  // One past the map's last tile id. It is tried together with 0, a negative id and both int
  // extremes, each as a main page and as a cross page listed after a valid tile. The log must name
  // the id in every case.
  const int32_t beyond = static_cast<int32_t>(CRoutingMap::tables().tileCount) + 1;
  for (const int32_t id : {0, -5, beyond, INT_MAX, INT_MIN}) {
    EXPECT_EQ(solver->checkOnlinePages(pageOf(id, 0, 0)), eTILE_NOT_AVAILABLE) << id;
    EXPECT_NE(log.text().find("Online: Main road-page not yet available: " + std::to_string(id)),
              std::string::npos)
        << id;
    RoadPage crossed = pageOf(tile, 0, 0);
    crossed.crossPages = {tile, id};
    EXPECT_EQ(solver->checkOnlinePages(crossed), eTILE_NOT_AVAILABLE) << id;
    EXPECT_NE(log.text().find("Online: Cross road-page not yet available: " + std::to_string(id)),
              std::string::npos)
        << id;
  }
  // A tile id of the map whose tile is neither in the routing map nor on the device.
  for (int32_t id = 1; id < beyond; ++id) {
    if (CRoutingMap::tables().isLoaded(static_cast<uint32_t>(id)) ||
        solver->checkOnlinePages(pageOf(id, 0, 0)) == eSUCCESS)
      continue;
    EXPECT_EQ(solver->checkOnlinePages(pageOf(id, 0, 0)), eTILE_NOT_AVAILABLE);
    EXPECT_NE(log.text().find("Online: Main road-page not yet available: " + std::to_string(id)),
              std::string::npos);
    break;
  }
  // Elevation tile ids outside the grid of route points name no tile: they are dropped.
  RoadPage terrain = pageOf(tile, 0, 0);
  // Out-of-range terrain ids do not fail the page.
  terrain.terrain = {-1, 1 << 30, 2 << 20, INT_MAX};
  EXPECT_EQ(solver->checkOnlinePages(terrain), eSUCCESS);
}

TEST_F(OnlinePagesTest, AListOfManyCrossPagesIsCanceled) {
  RoadPage page = pageOf(tile, 0, 0);
  // The list is large enough that a cancel flag set beforehand stops the check before it reaches
  // the missing ids.
  for (int32_t id = 1; id <= 100000; ++id)
    page.crossPages.insert(id);
  solver->keepRunning = false;
  EXPECT_EQ(solver->checkOnlinePages(page), eCOMPUTATION_CANCELED);
  solver->keepRunning = true;
  // Ids past the map's tiles are missing: the check ends at the first of them.
  EXPECT_EQ(solver->checkOnlinePages(page), eTILE_NOT_AVAILABLE);

  CRoute route(0, "");
  // Preparation accepts this page even though its cross pages include ids the check reports
  // missing.
  ASSERT_EQ(solver->prepareOnlineComputation(answerOf(page), SRouteSolverInput(), route),
            eSUCCESS);
  solver->keepRunning = false;
  // A canceled page computation also writes its status into the route.
  EXPECT_EQ(solver->computePage(page, true, true, route), eCOMPUTATION_CANCELED);
  EXPECT_EQ(route.status, eCOMPUTATION_CANCELED);
}

TEST_F(OnlinePagesTest, SegmentsOutsideThePageFailIt) {
  // The cases use segDirs at or above twice the tile's segment count, and negative or INT_MAX
  // ones, which give a computation error. segTimes whose count differs from segDirs give invalid
  // parameters.
  const int32_t segments = static_cast<int32_t>(CRoutingMap::tables().tileSegments[tile].size());
  const int32_t entry = static_cast<int32_t>(along & 0x1FFF);
  const SRouteSolverInput request =
      requestAlong(junction(1, 0), junction(1, 1), junction(1, 0), junction(1, 1));
  const struct {
    int32_t in, out;
    std::vector<int32_t> segDirs;
    std::vector<float> segTimes;
    RouteStatus expected;
  } cases[] = {
      {entry, entry, {2 * segments}, {1.0f}, eCOMPUTATION_ERROR},
      {entry, entry, {entry, -3}, {1.0f, 2.0f}, eCOMPUTATION_ERROR},
      {2 * segments + 1, entry, {}, {}, eCOMPUTATION_ERROR},
      {entry, -1, {}, {}, eCOMPUTATION_ERROR},
      {entry, INT_MAX, {}, {}, eCOMPUTATION_ERROR},
      {entry, entry, {entry}, {}, eINVALID_PARAMS},
      {entry, entry, {entry}, {1.0f, 2.0f}, eINVALID_PARAMS},
  };
  for (const auto& c : cases) {
    CRoute route(0, "");
    RoadPage page = pageOf(tile, c.in, c.out);
    page.segDirs = c.segDirs;
    page.segTimes = c.segTimes;
    ASSERT_EQ(solver->prepareOnlineComputation(answerOf(page), request, route), eSUCCESS);
    EXPECT_EQ(solver->computePage(page, true, true, route), c.expected) << c.in << " " << c.out;
    // Whatever the failure, the route carries the status, the api code mapped from it, and no
    // elements, and the solver's lastStatus matches.
    EXPECT_EQ(route.status, c.expected);
    EXPECT_EQ(route.apiCode, resultClassToApiCode(routeStatusToResultClass(c.expected)));
    EXPECT_TRUE(route.elements.empty());
    EXPECT_EQ(solver->lastStatus, c.expected);
  }
}

TEST_F(OnlinePagesTest, APageWithoutSegmentsIsSearchedFromItsEntryToItsExit) {
  const struct {
    Place a, b, c, d;
    std::size_t minimumElements;
  } cases[] = {
      // Entry and exit on one segment: a search of one segment.
      {junction(1, 0), junction(1, 1), junction(1, 0), junction(1, 1), 1},
      // Across two blocks of row 1.
      {junction(1, 0), junction(1, 1), junction(1, 2), junction(1, 3), 3},
  };
  for (const auto& c : cases) {
    const uint32_t in = directed(c.a, c.b);
    const uint32_t out = directed(c.c, c.d);
    // Entry and exit must share a tile, since the page is built from the entry's tile.
    ASSERT_EQ(in >> 13, out >> 13) << "both on one page";
    CRoute route(0, "");
    const RoadPage page = pageOf(static_cast<int32_t>(in >> 13), static_cast<int32_t>(in & 0x1FFF),
                                 static_cast<int32_t>(out & 0x1FFF));
    ASSERT_EQ(solver->prepareOnlineComputation(answerOf(page), requestAlong(c.a, c.b, c.c, c.d),
                                               route),
              eSUCCESS);
    ASSERT_EQ(solver->checkOnlinePages(page), eSUCCESS);
    ASSERT_EQ(solver->computePage(page, true, true, route), eSUCCESS);
    EXPECT_EQ(route.status, eSUCCESS);
    EXPECT_EQ(route.source, CRouterOutput::kSourceServer);
    ASSERT_GE(route.elements.size(), c.minimumElements);
    if (c.minimumElements == 1) {
      // When entry and exit are on one segment, the search yields exactly that one element.
      EXPECT_EQ(route.elements.size(), 1u);
    }
    // The route starts on the entry segment and ends on the exit segment.
    EXPECT_EQ(route.elements.front().globalSegmentId(), static_cast<int32_t>(in));
    EXPECT_EQ(route.elements.back().globalSegmentId(), static_cast<int32_t>(out));
    EXPECT_FALSE(route.items.empty());
    EXPECT_GT(route.routeLength, 0.0f);
  }
}

}  // namespace
