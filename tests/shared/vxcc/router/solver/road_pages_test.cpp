// Road pages and crossings on the street grid: the crossroads at a crossing of a route, the
// pages a walked route records, and the corridor tiles around it. The routing map of this
// executable reads no level up front, so that every road of the grid makes crossroads.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using grid_solver::id;
using street_grid::junction;
using street_grid::Place;

constexpr uint32_t kPagesFlag = 0x4;
constexpr uint32_t kCrossPagesFlag = 0x8;

class RoadPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid().compiled) << grid().compileLog();
    solver = std::make_unique<RouteSolver>(grid().access.get(), nullptr, 0, false, grid().router,
                                           true);
    ASSERT_FALSE(solver->useFunctionalClasses());
    setMode(kRouteModeCarFastest);
  }

  void setMode(int32_t mode) {
    ASSERT_EQ(grid_solver::setUp(*solver, mode), eSUCCESS);
    const MercatorPosition centre = junction(2, 2).mercator();
    solver->loadTilesAround(centre.x, centre.y, 8000, 4);
  }

  std::unique_ptr<RouteSolver> solver;
};

// The junctions the crossroads lead to, by their last point.
std::set<int> endsOf(const std::vector<std::shared_ptr<Crossroad>>& crossroads) {
  std::set<int> ends;
  for (const auto& crossroad : crossroads) {
    if (crossroad->points.empty()) {
      ends.insert(-1);
      continue;
    }
    const MercatorPosition end = crossroad->points.back();
    int found = -1;
    for (int row = 0; row < street_grid::kSize; ++row) {
      for (int column = 0; column < street_grid::kSize; ++column) {
        const MercatorPosition at = junction(row, column).mercator();
        if (std::abs(at.x - end.x) <= grid_solver::kPlaceTolerance &&
            std::abs(at.y - end.y) <= grid_solver::kPlaceTolerance)
          found = row * 10 + column;
      }
    }
    ends.insert(found);
  }
  return ends;
}

TEST_F(RoadPagesTest, CrossroadsSplitByRestrictionsAndDrivingDirections) {
  const struct {
    int32_t mode;
    Place from, via, to;
    std::set<int> allowed, other;
  } cases[] = {
      // No right turn for cars from the south into the block east of (1, 1).
      {kRouteModeCarFastest, junction(0, 1), junction(1, 1), junction(2, 1), {10}, {12}},
      // Pedestrians are not held by it.
      {kRouteModePedestrian, junction(0, 1), junction(1, 1), junction(2, 1), {10, 12}, {}},
      // Row 2 is one way eastwards: westwards is no road for cars, but for pedestrians.
      {kRouteModeCarFastest, junction(1, 2), junction(2, 2), junction(3, 2), {23}, {21}},
      {kRouteModePedestrian, junction(1, 2), junction(2, 2), junction(3, 2), {21, 23}, {}},
      // Coming from the west into (3, 3) cars must turn left, northwards.
      {kRouteModeCarFastest, junction(3, 2), junction(3, 3), junction(4, 3), {}, {23, 34}},
  };
  for (const auto& c : cases) {
    setMode(c.mode);
    const uint32_t arriving = id(c.from, c.via);
    const uint32_t leaving = id(c.via, c.to);
    RouteItem item(static_cast<int32_t>(arriving >> 13), static_cast<int32_t>(arriving & 0x1FFF));
    std::set<int32_t> context;
    EXPECT_EQ(solver->addNodeCrossroads(&item, arriving, static_cast<int32_t>(leaving), &context),
              0);
    EXPECT_EQ(endsOf(item.allowedCrossroads), c.allowed) << c.mode << " " << c.via.id;
    EXPECT_EQ(endsOf(item.otherCrossroads), c.other) << c.mode << " " << c.via.id;
    EXPECT_FALSE(context.empty());
  }
}

TEST_F(RoadPagesTest, TheRoutesEndKeepsEveryOtherRoad) {
  const uint32_t arriving = id(junction(0, 1), junction(1, 1));
  RouteItem item(0, 0);
  solver->addNodeCrossroads(&item, arriving, -1, nullptr);
  EXPECT_EQ(endsOf(item.allowedCrossroads), (std::set<int>{10, 21}));
  EXPECT_EQ(endsOf(item.otherCrossroads), (std::set<int>{12}));
}

TEST_F(RoadPagesTest, WithoutAnItemOnlyTheCrossPagesAreCollected) {
  const uint32_t arriving = id(junction(1, 0), junction(1, 1));
  const uint32_t leaving = id(junction(1, 1), junction(1, 2));
  std::set<int32_t> context;
  solver->addNodeCrossroads(nullptr, arriving, static_cast<int32_t>(leaving), &context);
  const std::set<int32_t> expected{static_cast<int32_t>(id(junction(1, 1), junction(0, 1)) >> 13),
                                   static_cast<int32_t>(id(junction(1, 1), junction(2, 1)) >> 13)};
  EXPECT_EQ(context, expected);
  // Neither an item nor a context: nothing to do.
  EXPECT_EQ(solver->addNodeCrossroads(nullptr, arriving, static_cast<int32_t>(leaving), nullptr),
            0);
}

TEST_F(RoadPagesTest, PagesCloseAtEveryChangeOfTile) {
  // Tiles A, A, B, A (ids that need no routing tile without cross pages).
  constexpr uint32_t kA = 5;
  constexpr uint32_t kB = 9;
  CRoute route(0, "");
  route.contentFlags = 1 | kPagesFlag;
  const struct {
    uint32_t tile;
    uint32_t segDir;
    float time;
    int32_t terrain;
  } walk[] = {{kA, 6, 10.0f, 100}, {kA, 9, 25.0f, 101}, {kB, 2, 31.5f, 100}, {kA, 4, 40.0f, 102}};
  bool first = true;
  for (const auto& step : walk) {
    const uint32_t directedId = step.tile << 13 | step.segDir;
    solver->addPageElement(route, first, -1, directedId, step.time, false);
    solver->pageInProgress.terrain.insert(step.terrain);
    first = false;
  }
  solver->closePage(route);
  ASSERT_EQ(route.pages.size(), 3u);
  const RoadPage& a = route.pages[0];
  EXPECT_EQ(a.page, 5);
  EXPECT_EQ(a.inSegDir, 6);
  EXPECT_EQ(a.outSegDir, 9);
  EXPECT_EQ(a.segDirs, (std::vector<int32_t>{6, 9}));
  EXPECT_EQ(a.segTimes, (std::vector<float>{10.0f, 25.0f}));
  EXPECT_EQ(a.terrain, (std::set<int32_t>{100, 101}));
  const RoadPage& b = route.pages[1];
  EXPECT_EQ(b.page, 9);
  EXPECT_EQ(b.inSegDir, 2);
  EXPECT_EQ(b.outSegDir, 2);
  EXPECT_EQ(b.segTimes, (std::vector<float>{31.5f}));
  // An elevation tile an earlier page listed is not listed again.
  EXPECT_TRUE(b.terrain.empty());
  const RoadPage& again = route.pages[2];
  EXPECT_EQ(again.page, 5);
  EXPECT_EQ(again.segDirs, (std::vector<int32_t>{4}));
  EXPECT_EQ(again.segTimes, (std::vector<float>{40.0f}));
  EXPECT_EQ(again.terrain, (std::set<int32_t>{102}));
  // Closed: a second close stores nothing.
  solver->closePage(route);
  EXPECT_EQ(route.pages.size(), 3u);
}

TEST_F(RoadPagesTest, APageBreakOrTheRoutesStartBeginsAPageAndNoFlagNone) {
  CRoute route(0, "");
  route.contentFlags = 1 | kCrossPagesFlag;
  solver->addPageElement(route, true, -1, 5u << 13 | 2, 1.0f, false);
  solver->addPageElement(route, false, -1, 5u << 13 | 4, 2.0f, true);
  // A new route forgets the page in progress.
  solver->addPageElement(route, true, -1, 5u << 13 | 8, 3.0f, false);
  solver->closePage(route);
  ASSERT_EQ(route.pages.size(), 2u);
  EXPECT_EQ(route.pages[0].segDirs, (std::vector<int32_t>{2}));
  EXPECT_EQ(route.pages[1].segDirs, (std::vector<int32_t>{8}));

  CRoute plain(0, "");
  plain.contentFlags = 1;
  solver->addPageElement(plain, true, -1, 5u << 13 | 2, 1.0f, false);
  solver->closePage(plain);
  EXPECT_TRUE(plain.pages.empty());
}

TEST_F(RoadPagesTest, WithoutItemsTheNodesBetweenElementsGiveCrossPages) {
  CRoute route(0, "");
  route.contentFlags = 1 | kCrossPagesFlag;
  const uint32_t west = id(junction(1, 0), junction(1, 1));
  const uint32_t east = id(junction(1, 1), junction(1, 2));
  solver->addPageElement(route, true, -1, west, 1.0f, false);
  solver->addPageElement(route, false, static_cast<int32_t>(west), east, 2.0f, false);
  solver->closePage(route);
  ASSERT_FALSE(route.pages.empty());
  // The tiles of the roads crossing at (1, 1) are pages of the route or cross pages of one,
  // and no page lists its own tile.
  std::set<int32_t> listed;
  for (const RoadPage& page : route.pages) {
    EXPECT_FALSE(page.crossPages.contains(page.page));
    listed.insert(page.page);
    listed.insert(page.crossPages.begin(), page.crossPages.end());
  }
  EXPECT_TRUE(listed.contains(static_cast<int32_t>(id(junction(1, 1), junction(0, 1)) >> 13)));
  EXPECT_TRUE(listed.contains(static_cast<int32_t>(id(junction(1, 1), junction(2, 1)) >> 13)));
}

TEST_F(RoadPagesTest, AHundredThousandPagesAreStoredInLinearTime) {
  CRoute route(0, "");
  route.contentFlags = 1 | kPagesFlag;
  constexpr int kPages = 100000;
  for (int k = 0; k < kPages; ++k) {
    solver->pageInProgress.crossPages.insert(k % 7 + 1);
    solver->addPageElement(route, k == 0, -1, static_cast<uint32_t>(k % 2 + 1) << 13 | 2,
                           static_cast<float>(k), false);
  }
  solver->closePage(route);
  EXPECT_EQ(route.pages.size(), static_cast<std::size_t>(kPages));
}

TEST_F(RoadPagesTest, CorridorPagesListEachTileKeyOnce) {
  CRoute route(0, "");
  const MercatorPosition a = junction(0, 0).mercator();
  const MercatorPosition b = junction(4, 4).mercator();
  const TileBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                    std::max(a.y, b.y)};
  solver->collectCorridorPages(box, route);
  solver->collectCorridorPages(box, route);
  ASSERT_FALSE(route.corridorPages.empty());
  EXPECT_EQ(route.corridorPages.size(), route.corridorPageSet.size());
  // The grid's road tiles are keys of kind 1.
  const int32_t roadKey = static_cast<int32_t>(id(junction(1, 1), junction(1, 2)) >> 13) * 4 + 1;
  EXPECT_TRUE(route.corridorPageSet.contains(roadKey));
  EXPECT_EQ(route.corridorPages.front() & 3, 1);
}

}  // namespace
