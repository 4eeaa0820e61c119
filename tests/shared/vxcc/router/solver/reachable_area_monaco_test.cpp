// Reachable areas from Monaco's harbour: by time and by distance, one way and as a round
// trip, the boundary pieces of small and large ranges, ranges from outside, and what a
// computation leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/MonacoSolver.h"

namespace {

using monaco_solver::kHarbour;
using monaco_solver::kLaTurbie;
using monaco_solver::monaco;
using Point = std::pair<int32_t, int32_t>;

// An area request from the harbour by car, shortest. The tests use unit 0 for time, 1 for
// distance, and 2 with weightFactor as energy per metre.
SRouteSolverInput areaInput(int32_t unit, int32_t range, bool roundTrip = false) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarShortest);
  input.reachRequest = true;
  input.roundTrip = roundTrip;
  input.unit = unit;
  input.range = range;
  input.startMercator = kHarbour.mercator();
  return input;
}

// The solver's status, and the hull, which carries its own status as well.
struct Area {
  RouteStatus status = eUNDEFINED_STATUS;
  std::shared_ptr<CDriveHull> hull;
};

// A fresh hull for each computation, so no outline carries over.
Area computeArea(RouteSolver& solver, const SRouteSolverInput& input) {
  Area area;
  area.hull = std::make_shared<CDriveHull>(1);
  area.status = solver.DriveHullOnboard(input, area.hull);
  return area;
}

// The box of the polygons after the world square: min x, min y, max x, max y.
std::array<int32_t, 4> outlineBox(const CDriveHull& hull) {
  std::array<int32_t, 4> box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  // Starts at index 4 to skip the world square's four points. With no outline points, the box
  // stays inverted, with minimums above maximums.
  for (std::size_t i = 4; i < hull.points.size(); ++i) {
    box[0] = std::min(box[0], hull.points[i].x);
    box[1] = std::min(box[1], hull.points[i].y);
    box[2] = std::max(box[2], hull.points[i].x);
    box[3] = std::max(box[3], hull.points[i].y);
  }
  return box;
}

bool contains(const CDriveHull& hull, const monaco_solver::Place& place) {
  const std::array<int32_t, 2> at = place.mercator();
  // containsPoint gives an int; only 1 counts as inside.
  return hull.containsPoint(at[0], at[1]) == 1;
}

// The positions of every node of the segments the routing map holds.
std::set<Point> nodePositions() {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  std::set<Point> positions;
  const auto add = [&](uint32_t node) {
    MercatorPosition at;
    // Drops the node key's two lowest bits and splits the rest into x and y.
    BitDeinterleaveTables::deinterleave(tables.nodes.key(node) >> 2, at.x, at.y);
    positions.emplace(at.x, at.y);
  };
  // Tile ids run up to tileCount inclusive; unloaded tiles are skipped.
  for (uint32_t tile = 0; tile <= tables.tileCount; ++tile) {
    if (!tables.isLoaded(tile))
      continue;
    for (const RoutingSegment& segment : tables.tileSegments[tile]) {
      add(segment.startNode());
      add(segment.endNode());
    }
  }
  return positions;
}

TEST(ReachableAreaMonaco, TwoMinutesByCarFromTheHarbourStayBelowLaTurbie) {
  auto solver = monaco().makeSolver();
  const Area area = computeArea(*solver, areaInput(0, 120));
  ASSERT_EQ(area.status, eSUCCESS);
  EXPECT_EQ(area.hull->status, eSUCCESS);
  EXPECT_EQ(area.hull->apiCode, 600);
  EXPECT_TRUE(solver->boundaryAsSet);
  EXPECT_TRUE(contains(*area.hull, kHarbour));
  EXPECT_FALSE(contains(*area.hull, kLaTurbie));
  ASSERT_GT(area.hull->points.size(), 7u);
  std::array<int32_t, 4> box{};
  ASSERT_TRUE(area.hull->getBoundingBox(box));
  // The hull's own box leaves out the world square, as outlineBox does.
  EXPECT_EQ(box, outlineBox(*area.hull));
  // The toll and highway avoidance of a route says nothing about an area.
  EXPECT_FALSE(solver->input.routeProfile.avoidTollRoads);
  EXPECT_FALSE(solver->input.routeProfile.avoidHighways);
}

TEST(ReachableAreaMonaco, DistanceRangesCountNoNodeCostsAndTraceAnotherOutline) {
  auto solver = monaco().makeSolver();
  const Area byTime = computeArea(*solver, areaInput(0, 120));
  ASSERT_EQ(byTime.status, eSUCCESS);
  // The same solver is reused, so node costs are switched on and off per computation, not left
  // from the previous one.
  EXPECT_TRUE(solver->useNodeCosts);
  const Area byDistance = computeArea(*solver, areaInput(1, 2000));
  ASSERT_EQ(byDistance.status, eSUCCESS);
  EXPECT_FALSE(solver->useNodeCosts);
  EXPECT_TRUE(contains(*byDistance.hull, kHarbour));
  EXPECT_NE(byDistance.hull->points, byTime.hull->points);
}

TEST(ReachableAreaMonaco, ARoundTripLiesInsideTheOneWayArea) {
  auto solver = monaco().makeSolver();
  const Area oneWay = computeArea(*solver, areaInput(0, 180));
  ASSERT_EQ(oneWay.status, eSUCCESS);
  const Area roundTrip = computeArea(*solver, areaInput(0, 180, true));
  ASSERT_EQ(roundTrip.status, eSUCCESS);
  EXPECT_TRUE(contains(*roundTrip.hull, kHarbour));
  const std::array<int32_t, 4> outer = outlineBox(*oneWay.hull);
  const std::array<int32_t, 4> inner = outlineBox(*roundTrip.hull);
  // Outlines run through the cells bordering the reached ones.
  const int32_t slack = oneWay.hull->cellSize + roundTrip.hull->cellSize;
  EXPECT_GE(inner[0], outer[0] - slack);
  EXPECT_GE(inner[1], outer[1] - slack);
  EXPECT_LE(inner[2], outer[2] + slack);
  EXPECT_LE(inner[3], outer[3] + slack);
  // Widths and heights are multiplied in 64 bits, since products of Mercator spans can exceed 32
  // bits.
  EXPECT_LT(static_cast<int64_t>(inner[2] - inner[0]) * (inner[3] - inner[1]),
            static_cast<int64_t>(outer[2] - outer[0]) * (outer[3] - outer[1]));
}

// The boundary pieces of one range, as the contour builder receives them.
struct Boundary {
  std::vector<std::vector<int32_t>> inner;
  std::vector<std::vector<int32_t>> outer;
  int32_t costLimit = 0;
};

// Runs only the set-up and the propagation, with reach mode switched on between them. On failure
// it returns empty pieces, which the callers' non-empty assertions catch.
Boundary boundaryOf(RouteSolver& solver, int32_t range) {
  CDriveHull hull(1);
  Boundary boundary;
  if (solver.SetRouteMode(areaInput(0, range), &hull, false) != eSUCCESS)
    return boundary;
  solver.reachMode = true;
  if (solver.propagateDriveHull() != eSUCCESS)
    return boundary;
  boundary.inner = solver.innerBoundary;
  boundary.outer = solver.outerBoundary;
  boundary.costLimit = solver.costLimit;
  return boundary;
}

TEST(ReachableAreaMonaco, SmallRangesCutRoadsWhereTheyEndLargeOnesKeepNodes) {
  auto solver = monaco().makeSolver();
  const Boundary small = boundaryOf(*solver, 100);
  // The 100 and 600 ranges are asserted to fall below and above a cost limit of 6000, the split
  // the test's name describes.
  ASSERT_LE(small.costLimit, 6000);
  ASSERT_FALSE(small.inner.empty());
  ASSERT_FALSE(small.outer.empty());
  const std::set<Point> nodes = nodePositions();
  std::set<Point> outerStarts;
  for (const auto& piece : small.outer)
    outerStarts.emplace(piece[0], piece[1]);
  int cuts = 0;
  for (const auto& piece : small.inner) {
    // Pieces are flat x,y lists, so the last point is the last two values. A cut is an inner piece
    // ending where an outer piece starts, at a position that holds no node.
    const Point last{piece[piece.size() - 2], piece.back()};
    if (outerStarts.count(last) != 0 && nodes.count(last) == 0)
      ++cuts;
  }
  EXPECT_GT(cuts, 0);

  const Boundary large = boundaryOf(*solver, 600);
  ASSERT_GT(large.costLimit, 6000);
  ASSERT_FALSE(large.inner.empty());
  for (const auto* pieces : {&large.inner, &large.outer}) {
    for (const auto& piece : *pieces) {
      // For the large range, each piece is exactly two points, and both are nodes.
      ASSERT_EQ(piece.size(), 4u);
      EXPECT_EQ(nodes.count({piece[0], piece[1]}), 1u);
      EXPECT_EQ(nodes.count({piece[2], piece[3]}), 1u);
    }
  }
}

TEST(ReachableAreaMonaco, RangesFromOutsideEndBoundedOrRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    int32_t unit;
    int32_t range;
    float energyPerMetre;
    bool refused;
  } cases[] = {{0, 0, 1.0f, false},         {0, -500, 1.0f, false},
               {0, INT32_MAX, 1.0f, false}, {1, INT32_MAX, 1.0f, false},
               {1, INT32_MIN, 1.0f, false}, {2, 1000, 0.0f, true},
               {2, 1000, -2.0f, true},      {2, 1000, nan, true}};
  auto solver = monaco().makeSolver();
  for (const auto& c : cases) {
    SRouteSolverInput input = areaInput(c.unit, c.range);
    input.weightFactor = c.energyPerMetre;
    const Area area = computeArea(*solver, input);
    if (c.refused) {
      EXPECT_EQ(area.status, eINVALID_PARAMS) << c.unit << " " << c.range;
      EXPECT_EQ(area.hull->status, eINVALID_PARAMS);
      continue;
    }
    // Nothing or everything within reach: no area, or the whole map within the bound on
    // loaded segments.
    EXPECT_TRUE(area.status == eSUCCESS || area.status == eCOMPUTATION_ERROR)
        << c.unit << " " << c.range << " " << area.status;
    if (c.range == INT32_MAX) {
      // The largest range keeps a cost limit of INT32_MAX and still succeeds. A point outside the
      // loaded map stays outside the area.
      EXPECT_EQ(solver->costLimit, INT32_MAX) << c.unit;
      EXPECT_EQ(area.status, eSUCCESS) << c.unit;
      EXPECT_FALSE(contains(*area.hull, {7.0, 43.0}));
    }
  }
}

TEST(ReachableAreaMonaco, ComputationsLeaveTheirMissingTilesInTheResultAndZeroTheStatistics) {
  auto solver = monaco().makeSolver();
  ASSERT_EQ(computeArea(*solver, areaInput(0, 60)).status, eSUCCESS);
  // Non-zero statistics and an extra missing tile make the zeroing and the copy into the hull
  // observable.
  solver->statistics.fill(7);
  solver->missingTiles.insert(123456);
  CDriveHull hull(2);
  solver->requestMissingTiles(eSUCCESS, &hull);
  EXPECT_EQ(hull.missingTiles.count(123456), 1u);
  EXPECT_EQ(solver->statistics, decltype(solver->statistics){});
  // A failed computation over many loaded segments lets them go.
  solver->explorationLimit = 0;
  solver->requestMissingTiles(eROUTE_CAN_NOT_BE_CALCULATED, &hull);
  EXPECT_FALSE(solver->tileCache.lastTile);
  EXPECT_EQ(solver->tileCache.lastTileId, -1);
}

}  // namespace
