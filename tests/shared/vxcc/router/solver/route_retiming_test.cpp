// Routes on the street grid timed again along their own elements: one item, a first item
// that starts at the start match, a closed road on the route, and a tile that is gone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using street_grid::junction;
using street_grid::Place;

constexpr int32_t kItemsFlag = 0x10;

MercatorPosition between(const Place& a, const Place& b, double share) {
  const MercatorPosition from = a.mercator();
  const MercatorPosition to = b.mercator();
  return {static_cast<int32_t>(from.x + share * (to.x - from.x)),
          static_cast<int32_t>(from.y + share * (to.y - from.y))};
}

class RouteRetimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid().compiled) << grid().compileLog();
    solver = grid_solver::makeSolver();
  }

  // A car route from a share along one block to a share along another, with items.
  std::shared_ptr<CRoute> route(MercatorPosition from, MercatorPosition to, bool trafficTimes) {
    SRouteSolverInput input;
    input.routeProfile.fromRouteMode(kRouteModeCarFastest);
    input.routeProfile.useLiveTrafficETA = trafficTimes;
    input.computeFlags = kItemsFlag;
    input.startMercator = {from.x, from.y};
    input.destinationMercator = {to.x, to.y};
    auto computed = std::make_shared<CRoute>(0, "");
    EXPECT_EQ(solver->RouteOnboard(input, *computed, false), eSUCCESS);
    EXPECT_FALSE(computed->items.empty());
    return computed;
  }

  std::unique_ptr<RouteSolver> solver;
};

TEST_F(RouteRetimingTest, NoRouteOrNoItemsAreRefused) {
  EXPECT_EQ(solver->updateRouteTimes(nullptr), eINVALID_PARAMS);
  EXPECT_EQ(solver->updateRouteTimes(std::make_shared<CRoute>(0, "")), eINVALID_PARAMS);
}

TEST_F(RouteRetimingTest, ARouteOfOneItemTakesTheNewDuration) {
  const auto one = route(between(junction(1, 0), junction(1, 1), 0.2),
                         between(junction(1, 0), junction(1, 1), 0.8), false);
  ASSERT_EQ(one->items.size(), 1u);
  const float computed = one->duration;
  one->duration = 0.0f;
  one->items[0]->timeToDestination = 0;
  ASSERT_EQ(solver->updateRouteTimes(one), eSUCCESS);
  EXPECT_EQ(one->items[0]->timeToDestination, static_cast<int32_t>(one->duration));
  // Timed by the item's own piece of the block, as the route was.
  EXPECT_NEAR(one->duration, computed, 0.5f);
}

TEST_F(RouteRetimingTest, TheItemsTakeTheDurationStillAheadOfThem) {
  const auto longer = route(between(junction(1, 0), junction(1, 1), 0.3),
                            between(junction(3, 3), junction(3, 4), 0.6), false);
  ASSERT_GE(longer->items.size(), 3u);
  const float computed = longer->duration;
  std::vector<int32_t> computedTimes;
  for (const auto& item : longer->items)
    computedTimes.push_back(item->timeToDestination);
  ASSERT_EQ(solver->updateRouteTimes(longer), eSUCCESS);
  // The first item starts at the start match: it is timed by its own polyline, not the
  // whole block, so the totals stay those of the route.
  EXPECT_NEAR(longer->duration, computed, 1.0f);
  EXPECT_EQ(longer->items.front()->timeToDestination, static_cast<int32_t>(longer->duration));
  for (std::size_t k = 0; k < computedTimes.size(); ++k) {
    EXPECT_NEAR(longer->items[k]->timeToDestination, computedTimes[k], 1.0) << k;
    if (k > 0) {
      EXPECT_LT(longer->items[k]->timeToDestination, longer->items[k - 1]->timeToDestination);
    }
  }
}

TEST_F(RouteRetimingTest, AClosedRoadOnTheRouteRaisesTheDuration) {
  const auto driven = route(between(junction(0, 0), junction(0, 1), 0.5),
                            between(junction(0, 3), junction(0, 4), 0.5), true);
  ASSERT_GE(driven->elements.size(), 3u);
  const float before = driven->duration;
  const float beforeNoTraffic = driven->durationNoTraffic;
  // The traffic byte of the middle element's direction says closed.
  const RouteElement& middle = driven->elements[driven->elements.size() / 2];
  RoutingSegment& segment = CRoutingMap::tables().tileSegments[static_cast<std::size_t>(
      middle.tileId)][static_cast<std::size_t>(middle.segDir >> 1)];
  const uint32_t original = segment.words[3];
  const int shift = (middle.segDir & 1) != 0 ? 16 : 24;
  segment.words[3] = (original & ~(0xFFu << shift)) | (1u << shift);
  solver->useLiveTraffic(1);
  const RouteStatus status = solver->updateRouteTimes(driven);
  solver->stopUsingLiveTraffic();
  segment.words[3] = original;
  ASSERT_EQ(status, eSUCCESS);
  EXPECT_GT(driven->duration, before + 10.0f);
  EXPECT_NEAR(driven->durationNoTraffic, beforeNoTraffic, 1.0f);
  EXPECT_EQ(driven->items.front()->timeToDestination, static_cast<int32_t>(driven->duration));
}

TEST_F(RouteRetimingTest, AMissingTileLeavesTheDurationAsItWas) {
  const auto driven = route(between(junction(0, 0), junction(0, 1), 0.5),
                            between(junction(0, 3), junction(0, 4), 0.5), false);
  const float before = driven->duration;
  const int32_t firstTime = driven->items.front()->timeToDestination;
  for (const int32_t tile : {static_cast<int32_t>(CRoutingMap::tables().tileCount) + 3, 0, -1}) {
    driven->elements.back().tileId = tile;
    EXPECT_EQ(solver->updateRouteTimes(driven), eTILE_NOT_AVAILABLE) << tile;
    EXPECT_EQ(driven->duration, before);
    EXPECT_EQ(driven->items.front()->timeToDestination, firstTime);
  }
}

}  // namespace
