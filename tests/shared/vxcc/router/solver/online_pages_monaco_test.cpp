// A route across Monaco computed on the device with its road pages, fed back as a route
// server's answer of those pages and rebuilt page by page: along the pages' segments, and
// with only their entries and exits.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"

namespace {

using monaco_solver::monaco;

// Road pages, items with their crossroads.
constexpr int32_t kPagesAndItems = 0x4 | 0x8 | 0x10;

using PageWalk = std::tuple<int32_t, int32_t, int32_t>;

// Page, entry and exit of each run of the route's elements within one tile.
std::vector<PageWalk> pagesWalked(const CRoute& route) {
  // Groups consecutive elements by tileId. A run's entry is its first element's segDir, and its
  // exit is overwritten by each later element, so it ends as the last one. For example, tiles
  // 5,5,7 with segDirs 10,11,3 give (5,10,11),(7,3,3). A tile entered again after another starts a
  // new run.
  std::vector<PageWalk> walked;
  for (const RouteElement& element : route.elements) {
    if (walked.empty() || std::get<0>(walked.back()) != element.tileId)
      walked.emplace_back(element.tileId, element.segDir, element.segDir);
    std::get<2>(walked.back()) = element.segDir;
  }
  return walked;
}

// The original route is computed once for the whole suite, and the static members are shared by
// both tests.
class OnlinePagesMonaco : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Owned through a raw pointer and deleted in TearDownTestSuite.
    solver = monaco().makeSolver().release();
    request.routeProfile.fromRouteMode(kRouteModeCarFastest);
    request.computeFlags = kPagesAndItems;
    request.startMercator = monaco_solver::kHarbour.mercator();
    request.destinationMercator = monaco_solver::kLaTurbie.mercator();
    original = new CRoute(0, "");
    // The status is kept rather than asserted here, so that each test fails in its own SetUp
    // instead of running on a route that was never computed.
    computed = solver->RouteOnboard(request, *original, false);
  }
  static void TearDownTestSuite() {
    delete original;
    delete solver;
  }

  void SetUp() override {
    ASSERT_EQ(computed, eSUCCESS);
    // With at least two pages, the first and last flags passed to computePage are both true on no
    // single page.
    ASSERT_GE(original->pages.size(), 2u);
  }

  // An answer whose pages, match points and totals equal the device's own computation, so the
  // rebuilt route can be compared with the original.
  static ServerRouteResult answer() {
    ServerRouteResult result;
    result.pages = original->pages;
    result.startPointIndex = original->startMatch.pointIndex;
    result.startOffset = original->startMatch.pieceOffset;
    result.destinationPointIndex = original->destinationMatch.pointIndex;
    result.destinationOffset = original->destinationMatch.pieceOffset;
    result.routeLength = original->routeLength;
    result.duration = original->duration;
    return result;
  }

  // The answer's route rebuilt page by page.
  static std::unique_ptr<CRoute> rebuild(const ServerRouteResult& pages) {
    // prepareOnlineComputation runs once. Then each page is checked and computed in order, flagged
    // first when k is 0 and last when k+1 equals the count. EXPECT is used so that every page is
    // still tried and a failing index shows in the message.
    auto route = std::make_unique<CRoute>(0, "");
    EXPECT_EQ(solver->prepareOnlineComputation(pages, request, *route), eSUCCESS);
    for (std::size_t k = 0; k < pages.pages.size(); ++k) {
      EXPECT_EQ(solver->checkOnlinePages(pages.pages[k]), eSUCCESS) << k;
      EXPECT_EQ(solver->computePage(pages.pages[k], k == 0, k + 1 == pages.pages.size(), *route),
                eSUCCESS)
          << k;
    }
    return route;
  }

  static RouteSolver* solver;
  static SRouteSolverInput request;
  static CRoute* original;
  static RouteStatus computed;
};

// Out-of-class definitions of the static members.
RouteSolver* OnlinePagesMonaco::solver = nullptr;
SRouteSolverInput OnlinePagesMonaco::request;
CRoute* OnlinePagesMonaco::original = nullptr;
// Stays eUNDEFINED_STATUS until SetUpTestSuite stores the computation's status.
RouteStatus OnlinePagesMonaco::computed = eUNDEFINED_STATUS;

TEST_F(OnlinePagesMonaco, PagesWithTheirSegmentsGiveTheSameElements) {
  const std::unique_ptr<CRoute> rebuilt = rebuild(answer());
  EXPECT_EQ(rebuilt->status, eSUCCESS);
  EXPECT_EQ(rebuilt->source, CRouterOutput::kSourceServer);
  // ASSERT, because the loop below indexes both element lists by the same k.
  ASSERT_EQ(rebuilt->elements.size(), original->elements.size());
  for (std::size_t k = 0; k < rebuilt->elements.size(); ++k) {
    EXPECT_EQ(rebuilt->elements[k].globalSegmentId(), original->elements[k].globalSegmentId())
        << k;
  }
  // Length and duration may differ by up to 1.0 after the rebuild.
  EXPECT_NEAR(rebuilt->routeLength, original->routeLength, 1.0f);
  EXPECT_NEAR(rebuilt->duration, original->duration, 1.0f);
  EXPECT_EQ(rebuilt->items.size(), original->items.size());
}

TEST_F(OnlinePagesMonaco, PagesWithOnlyEntriesAndExitsAreWalkedThroughTheSameSegments) {
  ServerRouteResult bare = answer();
  std::vector<PageWalk> expected;
  // Each page keeps only its number, entry and exit, which become the expected walk. Clearing
  // segDirs and segTimes leaves the solver to search inside each page.
  for (RoadPage& page : bare.pages) {
    expected.emplace_back(page.page, page.inSegDir, page.outSegDir);
    page.segDirs.clear();
    page.segTimes.clear();
  }
  const std::unique_ptr<CRoute> rebuilt = rebuild(bare);
  EXPECT_EQ(rebuilt->status, eSUCCESS);
  EXPECT_EQ(pagesWalked(*rebuilt), expected);
  // A loose bound: a searched path inside a page may differ from the original's segments.
  EXPECT_GT(rebuilt->routeLength, 0.5f * original->routeLength);
}

}  // namespace
