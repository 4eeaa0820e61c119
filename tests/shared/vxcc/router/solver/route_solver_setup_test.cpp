// The solver's tile cache, position matching, cost tables and computation set-up over the
// compiled street grid.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouterOutput.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using grid_solver::makeSolver;
using grid_solver::setUp;
using street_grid::junction;
using street_grid::Place;

class RouteSolverSetUp : public ::testing::Test {
 protected:
  // The street grid is compiled once per process and shared by every test here; when it failed to
  // compile, its log is printed with the assertion.
  static void SetUpTestSuite() { ASSERT_TRUE(grid().compiled) << grid().compileLog(); }
};

// A place between two others, moved north by `north` degrees.
Place between(const Place& a, const Place& b, double north = 0.0) {
  // Latitude and longitude are averaged to the midpoint of the two places; north moves it by
  // latitude alone, so 0.0001 degrees puts it about 11 m north of the street between them.
  return {0, (a.latitude + b.latitude) / 2 + north, (a.longitude + b.longitude) / 2};
}

// The segment id (tile << 12 | index) the street from `a` to `b` is stored as.
int32_t segmentIdOf(const Place& a, const Place& b) {
  // directed(a, b) holds the direction of travel in its lowest bit; shifting it off gives the id
  // both directions of the street share, and a further shift by 12 gives its tile.
  return static_cast<int32_t>(grid_solver::directed(a, b) >> 1);
}

// Each routeQuality value is copied to routerKind and chooses an exploration limit and a cap on
// loaded segments: kinds 0 and 1 get the largest, 2 and 3 smaller ones, and 4 and the unknown -1
// the same pair.
TEST_F(RouteSolverSetUp, RouterKindsSetTheLimits) {
  const struct {
    int kind;
    int32_t explorationLimit;
    int32_t maxLoadedSegments;
  } cases[] = {{0, 200000, 4000000}, {1, 200000, 4000000}, {2, 125000, 1500000},
               {3, 75000, 1000000},  {4, 200000, 1500000}, {-1, 200000, 1500000}};
  for (const auto& c : cases) {
    VxRouterInitParameters parameters = grid().router;
    parameters.routeQuality = c.kind;
    RouteSolver solver(grid().access.get(), nullptr, 4, false, parameters, true);
    EXPECT_EQ(solver.routerKind, c.kind);
    EXPECT_EQ(solver.explorationLimit, c.explorationLimit) << c.kind;
    EXPECT_EQ(solver.maxLoadedSegments, c.maxLoadedSegments) << c.kind;
    EXPECT_TRUE(solver.functionalClassesLoaded);
    // Both per-tile arrays have one more entry than the routing map's tile count, and they are
    // filled as soon as the solver is built.
    EXPECT_EQ(solver.tileLoadTried.size(), CRoutingMap::tables().tileCount + 1u);
    EXPECT_EQ(solver.tileCostBase.size(), CRoutingMap::tables().tileCount + 1u);
    // lastStatus is -1 until a computation has run.
    EXPECT_EQ(solver.lastStatus, -1);
  }
}

TEST_F(RouteSolverSetUp, TheLastTileIsHandedOutAgainWithoutTheCache) {
  auto solver = makeSolver();
  const int32_t tileId = segmentIdOf(junction(1, 0), junction(1, 1)) >> 12;
  const std::shared_ptr<RoadTile> first = solver->getRoadTile(tileId);
  ASSERT_TRUE(first);
  EXPECT_EQ(solver->tileCache.lastTileId, tileId);
  // Clearing the cache's map leaves lastTileId set, so the same id is still answered from the
  // remembered tile, and the call returns the very same pointer.
  solver->tileCache.tiles.clear();
  EXPECT_EQ(solver->getRoadTile(tileId), first);
  // Another id goes to the map and back into the cache.
  const std::shared_ptr<RoadTile> none = solver->getRoadTile(0);
  EXPECT_FALSE(none);
  EXPECT_EQ(solver->tileCache.lastTileId, -1);
  const std::shared_ptr<RoadTile> again = solver->getRoadTile(tileId);
  ASSERT_TRUE(again);
  // That reload is put back in the cache's map, under the id cast to unsigned.
  EXPECT_EQ(solver->tileCache.tiles.find(static_cast<uint32_t>(tileId), false), again);
}

TEST_F(RouteSolverSetUp, TheGridsTilesAreAllThere) {
  auto solver = makeSolver();
  SRouteSolverInput input;
  const MercatorPosition start = junction(0, 0).mercator();
  const MercatorPosition end = junction(4, 4).mercator();
  input.startMercator = {start.x, start.y};
  input.destinationMercator = {end.x, end.y};
  // Every tile between the two corners of the grid is on disk, so the route area is not missing,
  // and loading around the start records no missing tile.
  EXPECT_FALSE(solver->isRouteAreaMissing(input));
  EXPECT_TRUE(solver->loadTilesAround(start.x, start.y, 100, 4));
  EXPECT_TRUE(solver->missingTiles.empty());
}

// Matching a point just north of the middle of a block, by heading.
TEST_F(RouteSolverSetUp, AHeadingPicksTheDirectionOfTheMatch) {
  auto solver = makeSolver();
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  const int row = 1;
  const int oneWayRow = street_grid::kOneWayRow;
  // The block runs east, bearing 90: headings near east (90, 80) give direction 1 and headings
  // near west (270, 200) give 2; on the one-way row both headings give 1; a heading of -1 or
  // outside 0 to 359 (360, 1000, -7) gives 3, as for a two-way street with no heading.
  const struct {
    int row;
    int32_t heading;
    int32_t direction;
  } cases[] = {
      {row, 90, 1},       {row, 80, 1}, {row, 270, 2}, {row, 200, 2},  {oneWayRow, 270, 1},
      {oneWayRow, 90, 1}, {row, -1, 3}, {row, 360, 3}, {row, 1000, 3}, {row, -7, 3},
  };
  for (const auto& c : cases) {
    const Place west = junction(c.row, 1);
    const Place east = junction(c.row, 2);
    // The point is about 11 m north of the block's midpoint, so it projects to a fraction near
    // 0.5, while match.position keeps the point as it was given, not the projection.
    const MercatorPosition point = between(west, east, 0.0001).mercator();
    SSegmentForRoutingMatching match;
    ASSERT_TRUE(solver->matchPosition(point.x, point.y, c.heading, 100.0f,
                                      solver->input.routeProfile, match, 5))
        << c.heading;
    EXPECT_EQ(match.tileId << 12 | match.segmentIndex, segmentIdOf(west, east)) << c.heading;
    EXPECT_EQ(match.direction, c.direction) << "row " << c.row << " heading " << c.heading;
    EXPECT_EQ(match.bearing, 90);
    EXPECT_NEAR(match.fraction, 0.5f, 0.02f);
    EXPECT_EQ(match.position, point);
  }
}

TEST_F(RouteSolverSetUp, NoRoadNearEnoughGivesAResetMatch) {
  auto solver = makeSolver();
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  const struct {
    Place place;
    float maxDistanceMetres;
  } cases[] = {
      // Over a kilometre south of everything.
      {{0, street_grid::kSouth - 10 * street_grid::kStep,
        street_grid::kWest + 2 * street_grid::kStep},
       12000.0f},
      // About 50 m north of a street, asked within 20 m.
      {between(junction(1, 1), junction(1, 2), 0.00045), 20.0f},
  };
  for (const auto& c : cases) {
    const MercatorPosition point = c.place.mercator();
    SSegmentForRoutingMatching match;
    // The match is filled beforehand, so the expectations show that a failed match overwrites
    // these fields rather than leaving what was there.
    match.tileId = 5;
    match.direction = 1;
    match.distance = 7.0f;
    EXPECT_FALSE(solver->matchPosition(point.x, point.y, -1, c.maxDistanceMetres,
                                       solver->input.routeProfile, match, 5));
    EXPECT_EQ(match.tileId, -1);
    EXPECT_EQ(match.segmentIndex, -1);
    EXPECT_EQ(match.direction, 3);
    EXPECT_EQ(match.bearing, -1);
    EXPECT_EQ(match.distance, 0.0f);
  }
}

TEST_F(RouteSolverSetUp, PointsOutsideTheWorldMatchNothing) {
  auto solver = makeSolver();
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  const MercatorPosition road = between(junction(1, 1), junction(1, 2)).mercator();
  const struct {
    int32_t x;
    int32_t y;
  } cases[] = {{-1, road.y},       {road.x, -1},       {1 << 25, road.y}, {road.x, 1 << 25},
               {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MIN, road.y}, {road.x, INT_MAX}};
  for (const auto& c : cases) {
    SSegmentForRoutingMatching match;
    EXPECT_FALSE(
        solver->matchPosition(c.x, c.y, 90, 12000.0f, solver->input.routeProfile, match, 5))
        << c.x << " " << c.y;
    EXPECT_EQ(match.tileId, -1);
  }
}

TEST_F(RouteSolverSetUp, ARouteModeWithoutAProfileBuildsNothing) {
  // -1, 12 and 1000 have no profile; a fresh solver for each shows that nothing built by an
  // earlier mode is left in its tables.
  for (const int32_t mode : {-1, 12, 1000}) {
    auto solver = makeSolver();
    SRouteSolverInput input;
    input.routeProfile.fromRouteMode(mode);
    // A language is asked for so that the check below shows a refused mode leaves the solver's own
    // language at en instead of taking the input's.
    input.language = "de";
    EXPECT_EQ(solver->SetRouteMode(input, nullptr, false), eINVALID_ROUTE_MODE) << mode;
    EXPECT_TRUE(solver->costFactors.empty());
    EXPECT_TRUE(solver->drivingDirections.empty());
    EXPECT_FALSE(solver->routingParameters);
    EXPECT_EQ(solver->input.language, "en");
    // Asked directly, the tables refuse it as well.
    EXPECT_EQ(solver->prepareProfiles(input, true), eINVALID_ROUTE_MODE);
    EXPECT_TRUE(solver->costFactors.empty());
  }
}

TEST_F(RouteSolverSetUp, EachSetUpSetsTheTurningBackCostOfItsProfile) {
  auto solver = makeSolver();
  // The constants behind routeCostConstants() are one set per process, so each set-up overwrites
  // turningBackCost: 9992 for car-fastest and 40 for the other profiles here, and returning to
  // car-fastest writes 9992 again.
  int32_t& turningBack = routeCostConstants().turningBackCost;
  const struct {
    int32_t mode;
    int32_t cost;
  } steps[] = {{kRouteModeCarFastest, 9992},
               {kRouteModePedestrian, 40},
               {kRouteModeCarFastest, 9992},
               {kRouteModeCarShortest, 40},
               {kRouteModeBicycleFast25, 40}};
  for (const auto& step : steps) {
    ASSERT_EQ(setUp(*solver, step.mode), eSUCCESS) << step.mode;
    EXPECT_EQ(turningBack, step.cost) << step.mode;
  }
}

TEST_F(RouteSolverSetUp, TablesAreRebuiltOnlyWhenTheirRulesChange) {
  auto solver = makeSolver();
  // The mark is put in the first cost factor: when it survives a set-up the tables were kept, and
  // when it is gone they were rebuilt.
  constexpr float kMark = -7.0f;
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  ASSERT_EQ(solver->SetRouteMode(input, nullptr, false), eSUCCESS);
  ASSERT_FALSE(solver->costFactors.empty());
  ASSERT_FALSE(solver->costFactors[0].empty());
  solver->costFactors[0][0] = kMark;

  // What the tables do not depend on changes nothing.
  input.language = "fr";
  // Language, slopes and start heading leave the tables as they are, yet the language is still
  // copied into the solver's input.
  input.routeProfile.useSlopes = true;
  input.startHeading = 90;
  ASSERT_EQ(solver->SetRouteMode(input, nullptr, false), eSUCCESS);
  EXPECT_EQ(solver->costFactors[0][0], kMark);
  EXPECT_EQ(solver->input.language, "fr");

  // rebuilt marks the table again, applies the change to the one input that every call shares, so
  // changes add up from call to call, sets up, and reports a rebuild when the tables are empty or
  // the mark is gone.
  const auto rebuilt = [&](auto change) {
    solver->costFactors[0][0] = kMark;
    change(input);
    EXPECT_EQ(solver->SetRouteMode(input, nullptr, false), eSUCCESS);
    return solver->costFactors.empty() || solver->costFactors[0].empty() ||
           solver->costFactors[0][0] != kMark;
  };
  EXPECT_TRUE(
      rebuilt([](SRouteSolverInput& in) { in.routeProfile.speedKind = kSpeedKindFreeFlow; }));
  // Sending the same input again right after the free-flow change keeps the tables, so a change
  // triggers a rebuild only once.
  EXPECT_FALSE(rebuilt([](SRouteSolverInput&) {}));
  EXPECT_TRUE(rebuilt([](SRouteSolverInput& in) { in.routeProfile.avoidTollRoads = true; }));
  EXPECT_TRUE(rebuilt([](SRouteSolverInput& in) { in.reachRequest = true; }));
  EXPECT_TRUE(
      rebuilt([](SRouteSolverInput& in) { in.routeProfile.fromRouteMode(kRouteModePedestrian); }));
  // A table that went missing is built again.
  solver->drivingDirections.clear();
  // With drivingDirections cleared, an unchanged input still rebuilds the tables.
  EXPECT_TRUE(rebuilt([](SRouteSolverInput&) {}));
  EXPECT_FALSE(solver->drivingDirections.empty());
}

TEST_F(RouteSolverSetUp, TheProfileDecidesTheSwitches) {
  auto solver = makeSolver();
  const struct {
    int32_t mode;
    bool car;
    bool bicycle;
    bool pedestrian;
    int32_t vehicleMask;
    int32_t startLevel;
    bool onlyTurningBack;
  } cases[] = {{kRouteModeCarFastest, true, false, false, 8, 2, false},
               {kRouteModeCarShortest, true, false, false, 8, 2, true},
               {kRouteModePedestrian, false, false, true, 32, 4, false},
               {kRouteModeBicycleQuiet25, false, true, false, 16, 4, true},
               {kRouteModeBicycleEco45, false, true, false, 16, 4, true}};
  for (const auto& c : cases) {
    // Set to the opposite of what a set-up leaves, so the expectations show each set-up turns
    // keepRunning back on and onlineMode off.
    solver->keepRunning = false;
    solver->onlineMode = true;
    ASSERT_EQ(setUp(*solver, c.mode), eSUCCESS) << c.mode;
    EXPECT_EQ(solver->carRules, c.car) << c.mode;
    EXPECT_EQ(solver->bicycleRules, c.bicycle) << c.mode;
    EXPECT_EQ(solver->nodeClasses, c.bicycle) << c.mode;
    EXPECT_EQ(solver->pedestrianRules, c.pedestrian) << c.mode;
    EXPECT_EQ(solver->unmaskedRestrictions, !c.pedestrian) << c.mode;
    EXPECT_EQ(solver->vehicleMask, c.vehicleMask) << c.mode;
    EXPECT_EQ(solver->startLevel, c.startLevel) << c.mode;
    EXPECT_EQ(solver->turnCostsOn, !c.pedestrian) << c.mode;
    EXPECT_EQ(solver->onlyTurningBackCharged, c.onlyTurningBack) << c.mode;
    EXPECT_EQ(solver->bicycleTurnCosts, c.bicycle) << c.mode;
    EXPECT_EQ(solver->nodeCostFlag, c.mode == kRouteModeCarFastest) << c.mode;
    EXPECT_TRUE(solver->keepRunning.load());
    EXPECT_FALSE(solver->onlineMode);
    EXPECT_TRUE(solver->loadTilesOnDemand);
    EXPECT_TRUE(solver->useNodeCosts);
    if (c.bicycle) {
      // Bicycle profiles get twelve node-class costs and twelve barrier times, and one factor for
      // each bike attribute in the map's table 0.
      EXPECT_EQ(solver->nodeClassCosts.size(), 12u);
      EXPECT_EQ(solver->barrierClassTimes.size(), 12u);
      EXPECT_EQ(solver->bikeAttributeFactors.size(), grid().access->getBikeAttributes(0).count);
    }
  }
}

// Driving directions and the car-shortest costs, attribute by attribute.
TEST_F(RouteSolverSetUp, OneWayStreetsAreOneWayForVehiclesOnly) {
  auto solver = makeSolver();
  const RoadAttributeTable attributes = grid().access->getAttributes(0);
  ASSERT_GT(attributes.count, 0u);
  ASSERT_EQ(setUp(*solver, kRouteModePedestrian), eSUCCESS);
  // Pedestrians may use every street in both directions, so every attribute gives 3.
  for (const int32_t direction : solver->drivingDirections)
    EXPECT_EQ(direction, 3);
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  bool sawOneWay = false;
  for (uint32_t i = 0; i < attributes.count; ++i) {
    // Bit 0 of an attribute's flags marks a one-way street: car-fastest gives it direction 1 and
    // every other attribute 3.
    const bool oneWay = (attributes.flags(i) & 1) != 0;
    sawOneWay = sawOneWay || oneWay;
    EXPECT_EQ(solver->drivingDirections[i], oneWay ? 1 : 3) << i;
  }
  // The check means something only if the grid has at least one one-way attribute.
  EXPECT_TRUE(sawOneWay);

  // Car-shortest costs every road cars may use by its length alone, whatever its speed;
  // roads closed to cars cost ten times that.
  ASSERT_EQ(setUp(*solver, kRouteModeCarShortest), eSUCCESS);
  const std::vector<float>& shortest = solver->costFactors[0];
  // Copied rather than referenced, because the next set-up rebuilds timeFactors.
  const std::vector<float> times = solver->timeFactors[0];
  for (uint32_t i = 0; i < attributes.count; ++i) {
    // Attributes with a zero factor are left out of the check.
    if (shortest[i] == 0.0f)
      continue;
    const bool carsAllowed = (attributes.flags(i) & 0x100) != 0;
    EXPECT_EQ(shortest[i], carsAllowed ? 1.0f : 10.0f) << i;
  }
  // Its times are the car's all the same.
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  // The whole vector is compared: car-shortest times equal car-fastest's entry by entry.
  EXPECT_EQ(solver->timeFactors[0], times);
}

TEST_F(RouteSolverSetUp, PenaltiesThatAreNoNumberOrNegativeAreIgnored) {
  auto solver = makeSolver();
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  // NaN and negative factors are dropped while zero and 1e30 are kept; the one-way 2.0 for segment
  // 14 replaces its both-way 1.25, and the negative one-way factor for 15 is dropped as well.
  input.bothWayFactors = {{10, std::numeric_limits<float>::quiet_NaN()},
                          {11, -1.0f},
                          {12, 1e30f},
                          {13, 0.0f},
                          {14, 1.25f}};
  input.oneWayFactors = {{14, 2.0f}, {15, -0.5f}, {16, 1.5f}};
  ASSERT_EQ(solver->SetRouteMode(input, nullptr, false), eSUCCESS);
  EXPECT_TRUE(solver->penaltiesApplied);
  const std::unordered_map<int32_t, float> expected{
      {12, 1e30f}, {13, 0.0f}, {14, 2.0f}, {16, 1.5f}};
  EXPECT_EQ(solver->segmentFactors, expected);
  // Until they are cleared, the first penalties stay.
  input.bothWayFactors.clear();
  input.oneWayFactors = {{20, 3.0f}};
  ASSERT_EQ(solver->SetRouteMode(input, nullptr, false), eSUCCESS);
  EXPECT_EQ(solver->segmentFactors, expected);
  // With penaltiesApplied cleared, the next set-up replaces the map with the current input's
  // factors, so only segment 20 remains.
  solver->penaltiesApplied = false;
  ASSERT_EQ(solver->SetRouteMode(input, nullptr, false), eSUCCESS);
  EXPECT_EQ(solver->segmentFactors, (std::unordered_map<int32_t, float>{{20, 3.0f}}));
}

TEST_F(RouteSolverSetUp, SetUpStartsFromEmptyMatchesAndTileMarks) {
  auto solver = makeSolver();
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  const MercatorPosition point = between(junction(1, 1), junction(1, 2), 0.0001).mercator();
  ASSERT_TRUE(solver->matchPosition(point.x, point.y, -1, 100.0f, solver->input.routeProfile,
                                    solver->destinationMatch, 5));
  solver->startMatch = solver->destinationMatch;
  // The flag, the seeds and the tile marks are ones that a set-up for a new route clears.
  solver->turnBackFlag = true;
  solver->backwardSeeds = {7, 8};
  solver->missingTiles.insert(3);
  solver->missingElevationTiles.insert(4);
  // The next leg keeps the destination it shares with the previous one.
  ASSERT_EQ(solver->SetRouteMode(solver->input, nullptr, true), eSUCCESS);
  // Passing true clears the start match but keeps the destination match, the turn-back flag and
  // the backward seeds, while the missing-tile sets and the per-tile load marks are still emptied.
  EXPECT_EQ(solver->startMatch.tileId, -1);
  EXPECT_NE(solver->destinationMatch.tileId, -1);
  EXPECT_TRUE(solver->turnBackFlag);
  EXPECT_EQ(solver->backwardSeeds, (std::vector<int32_t>{7, 8}));
  EXPECT_TRUE(solver->missingTiles.empty());
  EXPECT_TRUE(solver->missingElevationTiles.empty());
  for (const uint8_t tried : solver->tileLoadTried)
    EXPECT_EQ(tried, 0);
  // Passing false clears everything, the destination match, seeds and turn-back flag included.
  ASSERT_EQ(solver->SetRouteMode(solver->input, nullptr, false), eSUCCESS);
  EXPECT_EQ(solver->destinationMatch.tileId, -1);
  EXPECT_TRUE(solver->backwardSeeds.empty());
  EXPECT_FALSE(solver->turnBackFlag);
}

TEST_F(RouteSolverSetUp, ReleasedMemoryComesBackWithTheNextSetUp) {
  auto solver = makeSolver();
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  const int32_t tileId = segmentIdOf(junction(1, 0), junction(1, 1)) >> 12;
  ASSERT_TRUE(solver->getRoadTile(tileId));
  // Costs, their count and one tile's cost base are given values that freeMemory has to undo.
  solver->costs.assign(100, 1);
  solver->costCount = 40;
  solver->tileCostBase[tileId] = 0;
  solver->freeMemory();
  EXPECT_TRUE(solver->costFactors.empty());
  EXPECT_TRUE(solver->drivingDirections.empty());
  // A capacity of zero shows the cost buffer was given back, not only emptied.
  EXPECT_EQ(solver->costs.capacity(), 0u);
  EXPECT_EQ(solver->costCount, 0);
  EXPECT_EQ(solver->tileCostBase[tileId], RouteSolver::kNoCostBlock);
  EXPECT_EQ(solver->tileCache.lastTileId, -1);
  EXPECT_EQ(solver->tileCache.tiles.size(), 0u);
  // Functional classes survive freeMemory, unlike unloadRoutingMap below, so the next set-up
  // builds the tables again over the same map.
  EXPECT_TRUE(solver->functionalClassesLoaded);
  ASSERT_EQ(setUp(*solver, kRouteModeCarFastest), eSUCCESS);
  EXPECT_FALSE(solver->costFactors[0].empty());
}

TEST_F(RouteSolverSetUp, ASolverRoutesAgainAfterAnotherUnloadedTheRoutingMap) {
  auto manager = makeSolver();
  auto tracker = makeSolver();
  ASSERT_EQ(setUp(*tracker, kRouteModeCarFastest), eSUCCESS);
  manager->unloadRoutingMap();
  EXPECT_FALSE(manager->functionalClassesLoaded);
  EXPECT_TRUE(manager->tileLoadTried.empty());
  // The levels live in the routing map's tables, which are one per process, so the manager's
  // unload clears them for the tracker as well.
  EXPECT_FALSE(CRoutingMap::tables().fcLevelsLoaded.load());
  // The other solver reads the levels again with its next set-up.
  ASSERT_EQ(setUp(*tracker, kRouteModeCarFastest), eSUCCESS);
  // The tracker's next set-up loads the levels again and sizes its per-tile arrays to the map once
  // more.
  EXPECT_TRUE(tracker->functionalClassesLoaded);
  EXPECT_EQ(tracker->tileLoadTried.size(), CRoutingMap::tables().tileCount + 1u);
  const MercatorPosition point = between(junction(1, 1), junction(1, 2), 0.0001).mercator();
  SSegmentForRoutingMatching match;
  EXPECT_TRUE(
      tracker->matchPosition(point.x, point.y, -1, 100.0f, tracker->input.routeProfile, match, 5));
  ASSERT_EQ(setUp(*manager, kRouteModeCarFastest), eSUCCESS);
  EXPECT_TRUE(manager->functionalClassesLoaded);
}

// A reachable-area result as the set-up sees it.
class AreaOutput : public CRouterOutput {
 public:
  AreaOutput() : CRouterOutput(7) {}
  int32_t getOutputType() const override { return kDriveHullOutput; }
};

// Metres per map unit at a Mercator row, on the 40,040 km equator of the 2^25 world.
double metresPerUnitAt(int32_t y) {
  // Inverse Mercator: 16777216 is 2^24, half the world's width, so y = 2^24 is the equator; a unit
  // there spans 40040000 / 2^25, about 1.193 m, and cos(latitude) shrinks that away from it.
  const double latitude = std::atan(std::sinh((16777216.0 - y) * M_PI / 16777216.0));
  return std::cos(latitude) * 40040000.0 / 33554432.0;
}

TEST_F(RouteSolverSetUp, ARouteOutputTakesTheInputAndIsInProgress) {
  auto solver = makeSolver();
  CRoute route(0, "");
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.language = "it";
  input.computeFlags = 0x12;
  const Place start = junction(0, 0);
  const Place end = junction(4, 4);
  input.startGeo = {static_cast<float>(start.longitude), static_cast<float>(start.latitude)};
  input.destinationGeo = {static_cast<float>(end.longitude), static_cast<float>(end.latitude)};
  input.startMercator = {start.mercator().x, start.mercator().y};
  input.destinationMercator = {end.mercator().x, end.mercator().y};

  // A refused computation leaves the route as it was.
  SRouteSolverInput refused = input;
  // Mode 12 has no profile, so the route keeps its default state and is not marked in progress.
  refused.routeProfile.fromRouteMode(12);
  EXPECT_EQ(solver->SetRouteMode(refused, &route, false), eINVALID_ROUTE_MODE);
  EXPECT_FALSE(route.hasInput);
  EXPECT_EQ(route.status, eUNDEFINED_STATUS);

  ASSERT_EQ(solver->SetRouteMode(input, &route, false), eSUCCESS);
  EXPECT_TRUE(route.hasInput);
  EXPECT_EQ(route.input.language, "it");
  EXPECT_EQ(route.mapVersion, static_cast<int32_t>(street_grid::kVersion));
  // 0x13 is the 0x12 asked for with bit 0 added.
  EXPECT_EQ(route.contentFlags, 0x13u);
  // Capacities above zero show the route's vectors were reserved before the computation.
  EXPECT_GT(route.elements.capacity(), 0u);
  EXPECT_GT(route.mercatorPoints.capacity(), 0u);
  EXPECT_GT(route.items.capacity(), 0u);
  EXPECT_EQ(route.status, eIN_PROGRESS);
  // The API code is the one derived from the in-progress status through its result class.
  EXPECT_EQ(route.apiCode, resultClassToApiCode(routeStatusToResultClass(eIN_PROGRESS)));
  EXPECT_EQ(route.destinationX, end.mercator().x);
  EXPECT_FALSE(solver->reachMode);
  EXPECT_EQ(solver->input.language, "it");
}

TEST_F(RouteSolverSetUp, AReachableAreaTakesItsCostLimitsFromRangeAndUnit) {
  const Place start = junction(2, 2);
  const double metres = metresPerUnitAt(start.mercator().y);
  // Unit 0 is a time in seconds at the profile's speed, converted to metres and then to map units;
  // unit 1 is metres; unit 2 is divided by the energy per metre, which must be a positive number;
  // any other unit keeps the range as it is. Example: 2000 m at about 1.19 m per unit is about
  // 1680 units.
  const struct {
    int32_t mode;
    int32_t unit;
    int32_t range;
    float energyPerMetre;
    RouteStatus status;
    double costLimit;
    bool nodeCosts;
  } cases[] = {
      // 120 s by car at 130 km/h, and walking at 5 km/h.
      {kRouteModeCarFastest, 0, 120, 1.0f, eSUCCESS, 120 * 130 / (3.6 * metres), true},
      {kRouteModePedestrian, 0, 600, 1.0f, eSUCCESS, 600 * 5.0 / (3.6 * metres), true},
      {kRouteModeCarFastest, 1, 2000, 1.0f, eSUCCESS, 2000 / metres, false},
      {kRouteModeCarFastest, 2, 3000, 2.0f, eSUCCESS, 3000 / (2 * metres), false},
      {kRouteModeCarFastest, 2, 3000, 0.0f, eINVALID_PARAMS, 0, false},
      {kRouteModeCarFastest, 2, 3000, -1.0f, eINVALID_PARAMS, 0, false},
      {kRouteModeCarFastest, 2, 3000, std::nanf(""), eINVALID_PARAMS, 0, false},
      // An unknown unit takes the range as it is.
      {kRouteModeCarFastest, 9, 5000, 1.0f, eSUCCESS, 5000, true},
      {kRouteModeCarFastest, 0, 0, 1.0f, eSUCCESS, 0, true},
      {kRouteModeCarFastest, 1, -500, 1.0f, eSUCCESS, -500 / metres, false},
      // Held inside the int range.
      {kRouteModeCarFastest, 1, INT_MAX, 1.0f, eSUCCESS, INT_MAX, false},
  };
  for (const auto& c : cases) {
    auto solver = makeSolver();
    AreaOutput area;
    SRouteSolverInput input;
    input.routeProfile.fromRouteMode(c.mode);
    input.reachRequest = true;
    input.unit = c.unit;
    input.range = c.range;
    input.weightFactor = c.energyPerMetre;
    input.startMercator = {start.mercator().x, start.mercator().y};
    ASSERT_EQ(solver->SetRouteMode(input, &area, false), c.status) << c.unit << " " << c.range;
    if (c.status != eSUCCESS) {
      EXPECT_EQ(area.status, eUNDEFINED_STATUS);
      continue;
    }
    EXPECT_TRUE(solver->reachMode);
    EXPECT_EQ(area.status, eIN_PROGRESS);
    EXPECT_NEAR(solver->costLimit, c.costLimit, 1.0) << c.unit << " " << c.range;
    // Node costs stay on for time limits and unknown units but are turned off for limits in metres
    // or energy.
    EXPECT_EQ(solver->useNodeCosts, c.nodeCosts) << c.unit;
    EXPECT_EQ(solver->startLevel, 4);
    // levelDistance is 100 km in map units at the start's latitude.
    EXPECT_NEAR(solver->levelDistance, 100000 / metres, 1.0);
    EXPECT_EQ(solver->boundaryAsSet, solver->costLimit <= 6000);
    // Below 6000, costLimit2 is stretched by 0.1% twice, truncated each time; from 6000 up, once,
    // held at INT_MAX. Example: 4000 gives 4004, then 4008.
    const double stretched = std::trunc(solver->costLimit * 1.001);
    const double expected2 = solver->costLimit < 6000 ? std::trunc(stretched * 1.001)
                                                      : std::min(stretched, 2147483647.0);
    EXPECT_EQ(solver->costLimit2, static_cast<int32_t>(expected2)) << solver->costLimit;
    // Both best-target costs start out unreached.
    EXPECT_EQ(solver->bestTargetCost[0], RouteSolver::kUnreachedCost);
    EXPECT_EQ(solver->bestTargetCost[1], RouteSolver::kUnreachedCost);
  }
}

}  // namespace
