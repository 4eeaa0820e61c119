// Whole routes on the compiled street grid: ends on the small island, the cost tables kept
// between computations, the four ways of visiting via points and what becomes of via points
// that are not passed, and route modes and positions the solver cannot route.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using grid_solver::makeSolver;
using street_grid::junction;
using street_grid::Place;

// Bits of computeFlags: the first asks for the Mercator polyline, read back as mercatorPoints; the
// second asks for the route items. The four values after them are the via modes handed to
// setViaPoints.
constexpr int32_t kMercatorPoints = 0x2;
constexpr int32_t kItems = 0x10;
constexpr int32_t kViaExact = 0;
constexpr int32_t kViaMagnetic = 1;
// Best keeps a single via point out of those given; Tsp visits all of them in an order it chooses
// itself.
constexpr int32_t kViaBest = 2;
constexpr int32_t kViaTsp = 3;

class OnboardRoute : public ::testing::Test {
 protected:
  // Every test needs the compiled grid. The compile log is printed with the failure.
  static void SetUpTestSuite() { ASSERT_TRUE(grid().compiled) << grid().compileLog(); }
};

// A point just north of the middle of the block east of junction (row, column).
Place rowMiddle(int row, int column) {
  // The 0.00005-degree shift north puts the point off the road but close enough to match onto the
  // block's road.
  const Place a = junction(row, column);
  const Place b = junction(row, column + 1);
  return {0, a.latitude + 0.00005, (a.longitude + b.longitude) / 2};
}

// A point just east of the middle of the block north of junction (row, column).
Place columnMiddle(int row, int column) {
  // Same idea as rowMiddle, but shifted east of a north-south block.
  const Place a = junction(row, column);
  const Place b = junction(row + 1, column);
  return {0, (a.latitude + b.latitude) / 2, a.longitude + 0.00005};
}

std::array<int32_t, 2> mercatorOf(const Place& place) {
  const MercatorPosition at = place.mercator();
  return {at.x, at.y};
}

// The geo positions are derived from the Mercator ones, so both forms of each end agree. The flags
// ask for the polyline and the items.
SRouteSolverInput routeInput(const Place& from, const Place& to,
                             int32_t mode = kRouteModeCarFastest) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(mode);
  input.computeFlags = kMercatorPoints | kItems;
  input.startMercator = mercatorOf(from);
  input.destinationMercator = mercatorOf(to);
  input.startGeo = inputGeoOf(input.startMercator);
  input.destinationGeo = inputGeoOf(input.destinationMercator);
  return input;
}

VXViaPoint viaPoint(int32_t identifier, const Place& place) {
  // Longitude comes before latitude here, and both are narrowed from double to float.
  return {identifier, static_cast<float>(place.longitude), static_cast<float>(place.latitude)};
}

// Returns the identifiers in list order, so comparisons check order as well as content.
std::vector<int32_t> identifiers(const std::vector<ViaPointEntry>& entries) {
  std::vector<int32_t> ids;
  for (const ViaPointEntry& entry : entries)
    ids.push_back(entry.identifier);
  return ids;
}

std::vector<int32_t> states(const std::vector<ViaPointEntry>& entries) {
  std::vector<int32_t> values;
  for (const ViaPointEntry& entry : entries)
    values.push_back(entry.viaState);
  return values;
}

// Returns directed segment ids, where id ^ 1 names the same road in the other direction.
std::vector<int32_t> segmentsOf(const CRoute& route) {
  std::vector<int32_t> ids;
  for (const RouteElement& element : route.elements)
    ids.push_back(element.globalSegmentId());
  return ids;
}

// Rebuilds the directed id of the matched segment: (tileId << 12 | segmentIndex) << 1. For tile 2,
// index 5 this gives (8192 | 5) << 1 = 16394, the direction with low bit 0. Only that direction's
// start node is compared with the island's places.
bool isIslandSegment(const SSegmentForRoutingMatching& match) {
  const RoutingSegment& segment =
      grid_solver::segmentOf(static_cast<uint32_t>((match.tileId << 12 | match.segmentIndex) << 1));
  for (const Place& place : street_grid::kIsland) {
    if (grid_solver::isAt(segment.startNode(), place))
      return true;
  }
  return false;
}

TEST_F(OnboardRoute, AStartOnTheIslandIsMovedOntoTheRoadsBeyondIt) {
  auto solver = makeSolver();
  // The midpoint between the first two island places lies on the island's road.
  const Place island{0, (street_grid::kIsland[0].latitude + street_grid::kIsland[1].latitude) / 2,
                     (street_grid::kIsland[0].longitude + street_grid::kIsland[1].longitude) / 2};
  const SRouteSolverInput input = routeInput(island, rowMiddle(1, 1));

  // The search alone ends in the island.
  CRoute searched(0, {});
  // Set-up and matching are done by hand here so the bare search below sees the same start and
  // destination matches that a full route would use.
  ASSERT_EQ(solver->SetRouteMode(input, &searched, false), eSUCCESS);
  ASSERT_TRUE(solver->matchPosition(input.startMercator[0], input.startMercator[1], -1, 12000.0f,
                                    input.routeProfile, solver->startMatch, 5));
  ASSERT_TRUE(solver->matchPosition(input.destinationMercator[0], input.destinationMercator[1], -1,
                                    12000.0f, input.routeProfile, solver->destinationMatch, 5));
  ASSERT_TRUE(isIslandSegment(solver->startMatch));
  solver->baseTotals = {};
  // The destination's match is passed before the start's. The search on its own reports the start
  // as stuck on a small island.
  EXPECT_EQ(
      solver->searchAndResolve(solver->destinationMatch.segmentIndex,
                               solver->destinationMatch.tileId, solver->startMatch.segmentIndex,
                               solver->startMatch.tileId, &searched, false, true, true),
      eSMALL_SOURCE_ISLAND);

  CRoute route(0, {});
  // The full computation succeeds, and its start match no longer lies on the island.
  ASSERT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
  EXPECT_EQ(route.status, eSUCCESS);
  EXPECT_FALSE(isIslandSegment(route.startMatch));
  EXPECT_FALSE(route.elements.empty());
  EXPECT_GT(route.routeLength, 0.0f);
}

TEST_F(OnboardRoute, ASecondRouteWithTheSameProfileKeepsTheTables) {
  auto solver = makeSolver();
  const SRouteSolverInput input = routeInput(rowMiddle(1, 0), rowMiddle(3, 2));
  CRoute first(0, {});
  ASSERT_EQ(solver->RouteOnboard(input, first, false), eSUCCESS);
  // A mark in an entry no grid road uses survives only when nothing is rebuilt.
  ASSERT_FALSE(solver->costFactors.empty());
  ASSERT_FALSE(solver->costFactors[0].empty());
  constexpr float kMark = 123.0f;
  // The last entry of the first table belongs to no grid road, so the mark cannot change the
  // second route; it only shows whether the table was rebuilt.
  solver->costFactors[0].back() = kMark;
  CRoute second(0, {});
  ASSERT_EQ(solver->RouteOnboard(input, second, false), eSUCCESS);
  // The mark survives, so a second route with the same profile reused the tables instead of
  // rebuilding them.
  EXPECT_EQ(solver->costFactors[0].back(), kMark);
  EXPECT_EQ(segmentsOf(second), segmentsOf(first));
  EXPECT_EQ(second.routeLength, first.routeLength);
}

// A cancel left over from an earlier computation: the set-up arms the flag again unless the
// solver's owner arms it itself, whose cancel then stops the route.
TEST_F(OnboardRoute, ACancelBeforeTheSetUpStopsOnlyARouteWhoseOwnerArmsTheFlag) {
  // When ownerArms is false, the set-up re-arms keepRunning, the route succeeds and the flag ends
  // true. When it is true, the stale false stands, the route is canceled and the flag stays false.
  const struct {
    bool ownerArms;
    RouteStatus status;
  } cases[] = {{false, eSUCCESS}, {true, eCOMPUTATION_CANCELED}};
  const SRouteSolverInput input = routeInput(rowMiddle(1, 0), rowMiddle(3, 2));
  for (const auto& c : cases) {
    // A fresh solver for each case keeps one case's flag state out of the next.
    auto solver = makeSolver();
    solver->ownerArmsKeepRunning = c.ownerArms;
    // This is the cancel left over before the computation starts.
    solver->keepRunning = false;
    CRoute route(0, {});
    EXPECT_EQ(solver->RouteOnboard(input, route, false), c.status) << c.ownerArms;
    EXPECT_EQ(route.status, c.status) << c.ownerArms;
    EXPECT_EQ(solver->keepRunning.load(), !c.ownerArms) << c.ownerArms;
  }
}

TEST_F(OnboardRoute, PenaltiesOfTheLastRouteDoNotStayWithTheSolver) {
  auto solver = makeSolver();
  const SRouteSolverInput plain = routeInput(rowMiddle(1, 0), rowMiddle(1, 3));
  CRoute direct(0, {});
  ASSERT_EQ(solver->RouteOnboard(plain, direct, false), eSUCCESS);
  // The same trip with every road of the direct route made dear goes another way ...
  SRouteSolverInput penalised = plain;
  // bothWayFactors is keyed by directed id, so both id and id ^ 1 are raised to make each road
  // dear in both directions.
  for (const int32_t id : segmentsOf(direct)) {
    penalised.bothWayFactors[id] = 5.0f;
    penalised.bothWayFactors[id ^ 1] = 5.0f;
  }
  CRoute detour(0, {});
  ASSERT_EQ(solver->RouteOnboard(penalised, detour, false), eSUCCESS);
  EXPECT_NE(segmentsOf(detour), segmentsOf(direct));
  // ... and the next computation without penalties takes the direct route again.
  CRoute again(0, {});
  ASSERT_EQ(solver->RouteOnboard(plain, again, false), eSUCCESS);
  // Getting the direct segments back shows the factor 5 did not carry over into the plain request.
  EXPECT_EQ(segmentsOf(again), segmentsOf(direct));
}

TEST_F(OnboardRoute, ModesWithoutAProfileAreRefusedBeforeAnyTable) {
  // None of these three values maps to a route profile.
  for (const int32_t mode : {-1, 12, 1000}) {
    auto solver = makeSolver();
    CRoute route(0, {});
    SRouteSolverInput input = routeInput(rowMiddle(1, 0), rowMiddle(1, 3));
    input.routeProfile.fromRouteMode(mode);
    EXPECT_EQ(solver->RouteOnboard(input, route, false), eINVALID_ROUTE_MODE) << mode;
    EXPECT_EQ(route.status, eINVALID_ROUTE_MODE) << mode;
    // The API code comes from the status through the two mappings, the same chain the solver uses
    // for its own answer.
    EXPECT_EQ(route.apiCode, resultClassToApiCode(routeStatusToResultClass(eINVALID_ROUTE_MODE)))
        << mode;
    // The mode is refused before any cost table is built, so costFactors stays empty.
    EXPECT_TRUE(solver->costFactors.empty()) << mode;
    EXPECT_TRUE(route.elements.empty()) << mode;
  }
}

TEST_F(OnboardRoute, PositionsOffTheRoadsAreRefusedAsTheEndTheyAre) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Twelve grid steps north and east of the grid's south-west corner lies beyond the roads, so
  // there is no road to match.
  const Place sea{0, street_grid::kSouth + 12 * street_grid::kStep,
                  street_grid::kWest + 12 * street_grid::kStep};
  const struct {
    const char* what;
    std::array<int32_t, 2> mercator;
  } cases[] = {
      {"no number", inputMercatorOf(kNaN, kNaN)},
      {"infinite", inputMercatorOf(kInf, -kInf)},
      {"infinite latitude", inputMercatorOf(7.2f, kInf)},
      {"before the world", {-1000, -1000}},
      {"past the world", {(1 << 25) + 1000, (1 << 25) + 1000}},
      {"at the int range's end", {INT32_MAX, INT32_MIN}},
      {"in the sea", mercatorOf(sea)},
  };
  auto solver = makeSolver();
  const Place start = rowMiddle(1, 0);
  const Place destination = rowMiddle(1, 3);
  // Each bad position is tried as the start, the destination and a via point, and each place gets
  // its own status.
  for (const auto& c : cases) {
    CRoute route(0, {});
    SRouteSolverInput input = routeInput(start, destination);
    input.startMercator = c.mercator;
    EXPECT_EQ(solver->RouteOnboard(input, route, false), eINVALID_SOURCE) << c.what;

    input = routeInput(start, destination);
    input.destinationMercator = c.mercator;
    EXPECT_EQ(solver->RouteOnboard(input, route, false), eINVALID_DESTINATION) << c.what;

    input = routeInput(start, destination);
    input.setViaPoints({viaPoint(1, rowMiddle(1, 1))}, kViaExact);
    // Overwriting the via point's Mercator position after setViaPoints lets the integer cases,
    // which no longitude and latitude produce, reach the solver.
    input.viaPoints[0].mercatorX = c.mercator[0];
    input.viaPoints[0].mercatorY = c.mercator[1];
    EXPECT_EQ(solver->RouteOnboard(input, route, false), eINVALID_WAY_POINT) << c.what;
    EXPECT_EQ(route.status, eINVALID_WAY_POINT) << c.what;
    // The unmatched via point is reported as unreached, with state 4.
    EXPECT_EQ(identifiers(route.unreachedVias), std::vector<int32_t>{1}) << c.what;
    EXPECT_EQ(states(route.unreachedVias), std::vector<int32_t>{4}) << c.what;
  }
}

TEST_F(OnboardRoute, EachPassedViaPointIsRecordedOnce) {
  auto solver = makeSolver();
  SRouteSolverInput input = routeInput(rowMiddle(1, 0), columnMiddle(2, 4));
  // Mode exact visits 11, then 12, in the order given.
  input.setViaPoints({viaPoint(11, rowMiddle(1, 1)), viaPoint(12, columnMiddle(1, 3))}, kViaExact);
  CRoute route(0, {});
  ASSERT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
  ASSERT_EQ(identifiers(route.viaInfo), (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(route.viaCount, 2);
  EXPECT_TRUE(route.unreachedVias.empty());
  const std::vector<int32_t> segments = segmentsOf(route);
  // Starting both at 0 also requires the first via point to lie some time and distance into the
  // route.
  int32_t lastTime = 0;
  int32_t lastDistance = 0;
  for (const ViaPointEntry& entry : route.viaInfo) {
    // State 1 marks a passed via point. Its segDir is one of the route's directed segments, and
    // time and distance to each via point grow strictly.
    EXPECT_EQ(entry.viaState, 1);
    EXPECT_NE(std::find(segments.begin(), segments.end(), entry.segDir), segments.end());
    EXPECT_GT(entry.timeToVia, lastTime);
    EXPECT_GT(entry.distanceToVia, lastDistance);
    lastTime = entry.timeToVia;
    lastDistance = entry.distanceToVia;
  }
  // Both via points lie before the destination, so the last time and distance stay below the
  // route's totals.
  EXPECT_LT(lastTime, route.duration);
  EXPECT_LT(lastDistance, route.routeLength);
  // The route's input is the whole request, via points included.
  EXPECT_EQ(route.input.viaPoints.size(), 2u);
  EXPECT_TRUE(route.completed);
}

TEST_F(OnboardRoute, BestTakesTheViaPointOfLeastLegDurationsTheEarlierOnATie) {
  auto solver = makeSolver();
  SRouteSolverInput input = routeInput(rowMiddle(1, 0), rowMiddle(1, 3));
  // The far point first, then the near one twice: the first of the two stays chosen.
  input.setViaPoints(
      {viaPoint(5, rowMiddle(4, 1)), viaPoint(7, rowMiddle(1, 1)), viaPoint(8, rowMiddle(1, 1))},
      kViaBest);
  CRoute route(0, {});
  ASSERT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
  EXPECT_EQ(identifiers(route.viaInfo), std::vector<int32_t>{7});
  // The via points left out by Best are not listed as unreached.
  EXPECT_TRUE(route.unreachedVias.empty());
}

TEST_F(OnboardRoute, TspVisitsTheViaPointsInTheOrderOfLeastDuration) {
  auto solver = makeSolver();
  const std::vector<VXViaPoint> best{viaPoint(1, rowMiddle(1, 1)), viaPoint(2, rowMiddle(1, 2)),
                                     viaPoint(3, columnMiddle(1, 4))};
  // The same three points are given in two orders, and both times they are visited as 1, 2, 3, the
  // order of least duration. The solver is reused between the two orders.
  for (const std::vector<int>& given : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 0, 1}}) {
    SRouteSolverInput input = routeInput(rowMiddle(1, 0), columnMiddle(3, 4), kRouteModePedestrian);
    std::vector<VXViaPoint> points;
    for (const int index : given)
      points.push_back(best[index]);
    input.setViaPoints(points, kViaTsp);
    CRoute route(0, {});
    ASSERT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
    EXPECT_EQ(identifiers(route.viaInfo), (std::vector<int32_t>{1, 2, 3}));
  }
}

TEST_F(OnboardRoute, TspTakesEightViaPointsAndRefusesNine) {
  auto solver = makeSolver();
  std::vector<VXViaPoint> points;
  // Two rows of four block middles give eight via points, numbered 0 to 7.
  for (int row : {1, 3}) {
    for (int column = 0; column < 4; ++column)
      points.push_back(viaPoint(static_cast<int32_t>(points.size()), rowMiddle(row, column)));
  }
  SRouteSolverInput input =
      routeInput(columnMiddle(0, 0), columnMiddle(3, 4), kRouteModePedestrian);
  input.setViaPoints(points, kViaTsp);
  CRoute route(0, {});
  EXPECT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
  EXPECT_EQ(route.viaInfo.size(), 8u);

  // A ninth via point exceeds Tsp's limit. The request is refused as invalid parameters, with
  // neither elements nor via entries.
  points.push_back(viaPoint(8, columnMiddle(2, 2)));
  input.setViaPoints(points, kViaTsp);
  CRoute refused(0, {});
  EXPECT_EQ(solver->RouteOnboard(input, refused, false), eINVALID_PARAMS);
  EXPECT_EQ(refused.status, eINVALID_PARAMS);
  EXPECT_TRUE(refused.elements.empty());
  EXPECT_TRUE(refused.viaInfo.empty());
}

TEST_F(OnboardRoute, AMagneticViaPointMovesAlongTheNextLeg) {
  auto solver = makeSolver();
  const Place start = rowMiddle(1, 0);
  // Just before a junction: the next leg's first piece is shorter than the move.
  const Place via{0, junction(3, 2).latitude + 0.00005, junction(3, 2).longitude - 0.0001};
  const Place destination = rowMiddle(3, 3);
  SRouteSolverInput input = routeInput(start, destination);
  // The route asks for no polyline: the move does not depend on one.
  input.computeFlags = kItems;
  input.setViaPoints({viaPoint(1, via)}, kViaMagnetic);
  CRoute route(0, {});
  ASSERT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
  ASSERT_EQ(route.viaInfo.size(), 1u);

  // Where the leg from the via point to the destination has run a tenth of the trip's
  // straight length.
  CRoute next(0, {});
  ASSERT_EQ(solver->RouteOnboard(routeInput(via, destination), next, false), eSUCCESS);
  // A tenth of the straight Mercator distance from start to destination: for dx 3000 and dy 4000
  // the distance is 5000 and the tenth is 500.
  const double tenth =
      0.1 * std::hypot(static_cast<double>(input.destinationMercator[0]) - input.startMercator[0],
                       static_cast<double>(input.destinationMercator[1]) - input.startMercator[1]);
  const std::vector<int32_t>& p = next.mercatorPoints;
  ASSERT_GE(p.size(), 4u);
  // If the run never reaches the tenth, the expected point stays at the polyline's last point.
  std::size_t at = p.size() / 2 - 1;
  double run = 0.0;
  // mercatorPoints holds x, y pairs. The walk sums piece lengths until the run reaches the tenth,
  // then keeps i, the point where that piece starts.
  for (std::size_t i = 0; i + 1 < p.size() / 2; ++i) {
    run += std::hypot(static_cast<double>(p[2 * i + 2]) - p[2 * i],
                      static_cast<double>(p[2 * i + 3]) - p[2 * i + 1]);
    if (run >= tenth) {
      at = i;
      break;
    }
  }
  const ViaPointEntry& passed = route.viaInfo[0];
  EXPECT_NEAR(passed.mercatorX, p[2 * at], 2);
  EXPECT_NEAR(passed.mercatorY, p[2 * at + 1], 2);
  // An index above 0 means the move went past the leg's first piece.
  ASSERT_GT(at, 0u);
  const MercatorPosition given = via.mercator();
  // Being more than 3 units farther from the given place than the leg's first point shows the via
  // point was moved along the leg, not just snapped to the road.
  EXPECT_GT(
      std::hypot(static_cast<double>(passed.mercatorX) - given.x,
                 static_cast<double>(passed.mercatorY) - given.y),
      std::hypot(static_cast<double>(p[0]) - given.x, static_cast<double>(p[1]) - given.y) + 3.0);
  // The caller's position stays as given.
  EXPECT_FLOAT_EQ(passed.callerLongitude, static_cast<float>(via.longitude));
  EXPECT_FLOAT_EQ(passed.callerLatitude, static_cast<float>(via.latitude));
}

TEST_F(OnboardRoute, ViaPointsAtOnePlaceAreNotPassed) {
  auto solver = makeSolver();
  const Place start = rowMiddle(1, 0);
  const Place destination = rowMiddle(1, 3);
  {
    // At the start: the first leg is skipped, the route goes on from there.
    SRouteSolverInput input = routeInput(start, destination);
    // A via point at the start gets state 2 and is not listed as passed, yet a route is still
    // built.
    input.setViaPoints({viaPoint(4, start)}, kViaExact);
    CRoute route(0, {});
    EXPECT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
    EXPECT_EQ(identifiers(route.unreachedVias), std::vector<int32_t>{4});
    EXPECT_EQ(states(route.unreachedVias), std::vector<int32_t>{2});
    EXPECT_TRUE(route.viaInfo.empty());
    EXPECT_FALSE(route.elements.empty());
  }
  {
    // A, then B at A's place: both unreached, the route goes on from A's leg.
    SRouteSolverInput input = routeInput(start, destination);
    // The first of two via points at one place gets state 3 and the second state 2; neither is
    // listed as passed.
    input.setViaPoints({viaPoint(1, rowMiddle(1, 1)), viaPoint(2, rowMiddle(1, 1))}, kViaExact);
    CRoute route(0, {});
    EXPECT_EQ(solver->RouteOnboard(input, route, false), eSUCCESS);
    EXPECT_EQ(identifiers(route.unreachedVias), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(states(route.unreachedVias), (std::vector<int32_t>{3, 2}));
    EXPECT_TRUE(route.viaInfo.empty());
    CRoute direct(0, {});
    ASSERT_EQ(solver->RouteOnboard(routeInput(start, destination), direct, false), eSUCCESS);
    // The route still ends on the same segment as the direct route from start to destination.
    EXPECT_EQ(route.elements.back().globalSegmentId(), direct.elements.back().globalSegmentId());
  }
}

}  // namespace
