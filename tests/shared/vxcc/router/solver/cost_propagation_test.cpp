// The route solver's search on the street grid: its labels against a reference search, and
// what one-way streets, turn restrictions, the bollard, the signals, the dead end and the
// island do to them. The routing map is one per process: this executable's map is the grid's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/GridSearch.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_search::unlimitedBackward;
using grid_solver::directed;
using grid_solver::segmentOf;
using street_grid::junction;

// The stored cost of a directed id the search never labelled.
constexpr int32_t kUnreached = RouteSolver::kUnreachedCost;

class CostPropagationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grid_solver::grid().compiled) << grid_solver::grid().compileLog();
    solver = grid_solver::makeSolver();
  }

  // Each test that loops over modes calls this again, so the segment, turn and node costs are
  // those of the current mode.
  void setUpMode(int32_t mode) { ASSERT_EQ(grid_solver::setUp(*solver, mode), eSUCCESS); }

  // A failed lookup returns UINT32_MAX and fails the test, but the test goes on; a directed id's
  // segment is id >> 1, and its two directions differ in the lowest bit, so id ^ 1 is the same
  // block the other way.
  uint32_t id(const street_grid::Place& from, const street_grid::Place& to) {
    const uint32_t found = directed(from, to);
    EXPECT_NE(found, UINT32_MAX);
    return found;
  }

  // Reads from the solver's costs array, where the backward searches below leave their labels.
  int32_t label(uint32_t directedId) const { return solver->storedCost(solver->costs, directedId); }

  // The label `from` would have if the search went on from it to `to` across their node.
  int64_t labelThrough(uint32_t from, uint32_t to, int64_t nodeCost) {
    // The label `from` gets when its best way goes on through `to`: the label of `to`, the cost of
    // the node between them, the turn and the whole of `from`'s own segment. The sum is widened to
    // 64 bits before adding. Tests expect equality where that way is the best and allowed, and a
    // larger label where a restriction bars it.
    return int64_t{label(to)} + nodeCost + solver->turnCost(from, to) +
           solver->segmentCost(segmentOf(from), from);
  }

  std::unique_ptr<RouteSolver> solver;
};

TEST_F(CostPropagationTest, UnlimitedLabelsEqualTheReferenceSearch) {
  const int32_t modes[] = {kRouteModeCarFastest, kRouteModeCarShortest, kRouteModePedestrian,
                           kRouteModeBicycleFast25};
  // The third destination lies on the far shore, which the ferry alone links to the grid.
  const street_grid::Place destinations[][2] = {
      {junction(2, 2), junction(2, 3)},
      {junction(4, 4), street_grid::kDeadEnd},
      {street_grid::kFerryLanding, street_grid::kFarShore}};
  for (const int32_t mode : modes) {
    setUpMode(mode);
    for (const auto& [from, to] : destinations) {
      const uint32_t destination = id(from, to);
      RouteSolver::SearchQueue seeds;
      // The seeds this search started from are kept, so the reference search starts from the same
      // partial costs of the destination segment.
      ASSERT_NE(unlimitedBackward(*solver, destination, &seeds), eCOMPUTATION_CANCELED);
      const std::map<uint32_t, int64_t> reference =
          grid_search::referenceBackward(*solver, seeds);
      int reachedCount = 0;
      for (const uint32_t directedId : grid_search::allDirectedIds()) {
        const auto expected = reference.find(directedId);
        if (expected == reference.end()) {
          // A directed id the reference never reaches must keep the unreached label.
          EXPECT_EQ(label(directedId), kUnreached) << mode << " " << directedId;
        } else {
          EXPECT_EQ(label(directedId), expected->second) << mode << " " << directedId;
          ++reachedCount;
        }
      }
      // More than 40 labelled directed ids show that the search spread across the grid and did not
      // stop near the destination.
      EXPECT_GT(reachedCount, 40) << mode;
    }
  }
}

TEST_F(CostPropagationTest, CarsKeepToOneWayStreetsAndPedestriansWalkThemBothWays) {
  const uint32_t destination = id(junction(0, 0), junction(0, 1));
  const uint32_t westwards = id(junction(street_grid::kOneWayRow, 2),
                                junction(street_grid::kOneWayRow, 1));
  // The same block of the one-way row, run west to east.
  const uint32_t eastwards = westwards ^ 1;
  struct Row {
    int32_t mode;
    bool westwardsLabelled;
  };
  // Backward from the south-west block, cars never label the westward direction of the one-way
  // row, pedestrians do, and every mode labels the eastward one.
  for (const Row row : {Row{kRouteModeCarFastest, false}, Row{kRouteModeCarShortest, false},
                        Row{kRouteModePedestrian, true}}) {
    setUpMode(row.mode);
    unlimitedBackward(*solver, destination);
    EXPECT_EQ(label(westwards) != kUnreached, row.westwardsLabelled) << row.mode;
    EXPECT_NE(label(eastwards), kUnreached) << row.mode;
  }
}

TEST_F(CostPropagationTest, SeedsTakeTheAllowedDirectionsWithTheShareAheadOfTheMatch) {
  const uint32_t eastwards = id(junction(street_grid::kOneWayRow, 1),
                                junction(street_grid::kOneWayRow, 2));
  ASSERT_EQ(eastwards & 1, 1u) << "one-way streets run along their stored direction";
  SSegmentForRoutingMatching against = grid_search::halfway(eastwards);
  // With this direction setting one direction of the segment is seeded per mode: the car gets the
  // eastward one it may drive, the pedestrian the reverse.
  against.direction = 2;
  against.fraction = 0.25f;
  struct Row {
    int32_t mode;
    bool forward;
    uint32_t seeded;
    float share;
  };
  // The share is the part of the segment the search still covers from the match. Taking 0.25 along
  // the stored direction, a forward car search pays 0.75 of the full cost and a backward one 0.25;
  // for the reversed pedestrian direction the two shares swap.
  const Row rows[] = {{kRouteModeCarFastest, true, eastwards, 0.75f},
                      {kRouteModeCarFastest, false, eastwards, 0.25f},
                      {kRouteModePedestrian, true, eastwards ^ 1, 0.25f},
                      {kRouteModePedestrian, false, eastwards ^ 1, 0.75f}};
  for (const Row& row : rows) {
    setUpMode(row.mode);
    solver->resetComputation();
    RouteSolver::SearchQueue queue;
    solver->seedQueue(queue, static_cast<int32_t>(eastwards >> 1), against, row.forward, false);
    ASSERT_EQ(queue.size(), 1u) << row.mode;
    EXPECT_EQ(static_cast<uint32_t>(queue[0].second), row.seeded) << row.mode;
    const int32_t full = solver->segmentCost(segmentOf(row.seeded), row.seeded);
    // The seed cost is the share times the full cost, truncated: with a full cost of 401, 0.75 ×
    // 401 = 300.75 gives 300.
    EXPECT_EQ(queue[0].first, static_cast<int32_t>(row.share * full)) << row.mode;
    // Seeding also writes that cost as the seeded direction's label.
    EXPECT_EQ(label(row.seeded), queue[0].first) << row.mode;
  }
}

// Bicycles are not bound by either relation, so for them the labels equal the way straight
// through; for cars the barred turn forces a detour and a larger label.
TEST_F(CostPropagationTest, TheProhibitedTurnBindsCarsOnlyAndTheMandatoryTurnForcesItsExit) {
  const uint32_t prohibitedFrom = id(junction(0, 1), street_grid::kProhibitedVia);
  const uint32_t prohibitedTo = id(street_grid::kProhibitedVia, junction(1, 2));
  const uint32_t mandatoryFrom = id(junction(3, 2), street_grid::kMandatoryVia);
  const uint32_t straightOn = id(street_grid::kMandatoryVia, junction(3, 4));
  const uint32_t leftTurn = id(street_grid::kMandatoryVia, junction(4, 3));
  struct Row {
    int32_t mode;
    bool restricted;
  };
  for (const Row row : {Row{kRouteModeCarFastest, true}, Row{kRouteModeBicycleFast25, false}}) {
    setUpMode(row.mode);
    unlimitedBackward(*solver, prohibitedTo);
    ASSERT_NE(label(prohibitedFrom), kUnreached);
    EXPECT_EQ(label(prohibitedFrom) > labelThrough(prohibitedFrom, prohibitedTo, 0),
              row.restricted)
        << row.mode;
    // Holds for both modes: a label never falls below the way through the barred turn.
    EXPECT_GE(label(prohibitedFrom), labelThrough(prohibitedFrom, prohibitedTo, 0));

    unlimitedBackward(*solver, straightOn);
    ASSERT_NE(label(mandatoryFrom), kUnreached);
    EXPECT_EQ(label(mandatoryFrom) > labelThrough(mandatoryFrom, straightOn, 0), row.restricted)
        << row.mode;

    unlimitedBackward(*solver, leftTurn);
    // Turning left is the exit the mandatory turn allows, so for every mode here it gives the
    // label.
    EXPECT_EQ(label(mandatoryFrom), labelThrough(mandatoryFrom, leftTurn, 0)) << row.mode;
  }
}

TEST_F(CostPropagationTest, TheBollardStopsCarsAndChargesBicyclesItsClassCost) {
  const uint32_t before = id(junction(0, 2), street_grid::kBollard);
  const uint32_t after = id(street_grid::kBollard, junction(0, 3));
  setUpMode(kRouteModeCarFastest);
  unlimitedBackward(*solver, after);
  // The bollard blocks cars, so the block before it stays unlabelled even though the block after
  // it is the destination.
  EXPECT_EQ(label(before), kUnreached);

  setUpMode(kRouteModeBicycleFast25);
  unlimitedBackward(*solver, after);
  // Bollards are class 3.
  const int32_t classCost = solver->nodeClassCosts.at(3);
  EXPECT_GT(classCost, 0);
  // The bicycle's label across the bollard includes exactly the class cost as node cost.
  EXPECT_EQ(label(before), labelThrough(before, after, classCost));
}

TEST_F(CostPropagationTest, SignalsCostCarFastestOneHundred) {
  const uint32_t before = id(junction(0, 3), street_grid::kSignals);
  const uint32_t after = id(street_grid::kSignals, junction(2, 3));
  struct Row {
    int32_t mode;
    int32_t nodeCost;
  };
  // The signals cost 100 in car-fastest mode and nothing in car-shortest.
  for (const Row row : {Row{kRouteModeCarFastest, 100}, Row{kRouteModeCarShortest, 0}}) {
    setUpMode(row.mode);
    unlimitedBackward(*solver, after);
    EXPECT_EQ(label(before), labelThrough(before, after, row.nodeCost)) << row.mode;
  }
}

TEST_F(CostPropagationTest, ABicycleTurnsBackAtTheDeadEndAndACarDoesNot) {
  const uint32_t towardsDeadEnd = id(junction(4, 4), street_grid::kDeadEnd);
  const uint32_t destination = id(junction(0, 0), junction(0, 1));
  struct Row {
    int32_t mode;
    bool labelled;
  };
  for (const Row row : {Row{kRouteModeCarFastest, false}, Row{kRouteModeBicycleFast25, true}}) {
    setUpMode(row.mode);
    unlimitedBackward(*solver, destination);
    // Backward from the south-west block, a bicycle can reach the dead end and turn back, so the
    // direction into it is labelled; a car cannot. The direction out of the lane is labelled for
    // both.
    EXPECT_EQ(label(towardsDeadEnd) != kUnreached, row.labelled) << row.mode;
    EXPECT_NE(label(towardsDeadEnd ^ 1), kUnreached) << row.mode;
  }
}

TEST_F(CostPropagationTest, RunsFromAndToTheIslandEndAsIslands) {
  setUpMode(kRouteModeCarFastest);
  const uint32_t island = id(street_grid::kIsland[0], street_grid::kIsland[2]);
  const uint32_t grid = id(junction(2, 2), junction(2, 3));
  // Seeds the search at the start for a forward run or at the target for a backward one, then runs
  // the search between the two segments.
  const auto run = [&](uint32_t start, uint32_t target, bool forward) {
    solver->resetComputation();
    solver->otherCosts.clear();
    solver->startMatch = grid_search::halfway(start);
    solver->destinationMatch = grid_search::halfway(target);
    const SSegmentForRoutingMatching& origin = forward ? solver->startMatch
                                                       : solver->destinationMatch;
    RouteSolver::SearchQueue queue;
    solver->seedQueue(queue, static_cast<int32_t>((forward ? start : target) >> 1), origin,
                      forward, false);
    int32_t reached = -1;
    return solver->propagateCosts(static_cast<int32_t>(start >> 1),
                                  static_cast<int32_t>(target >> 1), queue, reached, forward,
                                  false, 3);
  };
  // A forward run from the island runs out of segments before reaching the grid.
  EXPECT_EQ(run(island, grid, true), eSMALL_SOURCE_ISLAND);
  // A backward run seeded on the island ends the same way, reported as a destination island.
  EXPECT_EQ(run(grid, island, false), eSMALL_DESTINATION_ISLAND);
}

TEST_F(CostPropagationTest, ABackwardRunReachesItsTargetAndLogsItsLoops) {
  RouterLogFolder log;
  setUpMode(kRouteModePedestrian);
  const uint32_t start = id(junction(0, 0), junction(0, 1));
  const uint32_t destination = id(junction(4, 3), junction(4, 4));
  solver->resetComputation();
  solver->startMatch = grid_search::halfway(start);
  solver->destinationMatch = grid_search::halfway(destination);
  RouteSolver::SearchQueue queue;
  solver->seedQueue(queue, static_cast<int32_t>(destination >> 1), solver->destinationMatch,
                    false, false);
  int32_t reached = -1;
  ASSERT_EQ(solver->propagateCosts(static_cast<int32_t>(start >> 1),
                                   static_cast<int32_t>(destination >> 1), queue, reached, false,
                                   false, 1),
            eSUCCESS);
  // The run ends on the start segment's direction with the low bit set: a start segment 17 gives
  // 17 << 1 | 1 = 35.
  EXPECT_EQ(static_cast<uint32_t>(reached), (start >> 1) << 1 | 1);
  const std::string text = log.text();
  EXPECT_NE(text.find("backward loops"), std::string::npos) << text;
  EXPECT_NE(text.find("Left in queue are"), std::string::npos) << text;
}

TEST_F(CostPropagationTest, ABoundedRunRecordsItsBoundaryByTheCostLimit) {
  setUpMode(kRouteModeCarShortest);
  const uint32_t start = id(junction(2, 1), junction(2, 2));
  // Three full costs of the start block: a block cost of 500 gives a limit of 1500 and a second
  // limit of 1500 × 1.001 = 1501.5, truncated to 1501.
  const int32_t limit = 3 * solver->segmentCost(segmentOf(start), start);
  solver->reachMode = true;
  solver->collectBoundary = true;
  solver->boundaryAsSet = true;
  solver->costLimit = limit;
  solver->costLimit2 = static_cast<int32_t>(limit * 1.001);
  solver->resetComputation();
  solver->startMatch = grid_search::halfway(start);
  solver->startMatch.direction = 3;
  solver->destinationMatch = solver->startMatch;
  RouteSolver::SearchQueue queue;
  solver->seedQueue(queue, static_cast<int32_t>(start >> 1), solver->startMatch, true, false);
  int32_t reached = -1;
  ASSERT_EQ(solver->propagateCosts(static_cast<int32_t>(start >> 1),
                                   static_cast<int32_t>(start >> 1), queue, reached, true, false,
                                   3),
            eSUCCESS);
  ASSERT_FALSE(solver->innerBoundarySet.empty());
  ASSERT_FALSE(solver->outerBoundarySet.empty());
  // Inner boundary segments lie within the limit, outer ones just beyond it.
  for (const int32_t inner : solver->innerBoundarySet)
    EXPECT_LE(label(static_cast<uint32_t>(inner)), limit);
  for (const int32_t outer : solver->outerBoundarySet)
    EXPECT_GT(label(static_cast<uint32_t>(outer)), limit);
  // The toll road lies beyond the limit: nothing that far was expanded.
  const uint32_t tollRoad = id(junction(0, 0), junction(0, 4));
  EXPECT_EQ(label(tollRoad), kUnreached);
  EXPECT_EQ(label(tollRoad ^ 1), kUnreached);
}

TEST_F(CostPropagationTest, NormalRunsFindTheTargetWithinTheHeuristicsShareOfTheOptimum) {
  const street_grid::Place pairs[][4] = {
      {junction(0, 0), junction(0, 1), junction(4, 3), junction(4, 4)},
      {junction(3, 0), junction(4, 0), junction(0, 3), junction(0, 4)},
      {junction(2, 3), junction(2, 4), street_grid::kFerryLanding, street_grid::kFarShore}};
  for (const int32_t mode : {kRouteModePedestrian, kRouteModeBicycleFast25}) {
    setUpMode(mode);
    for (const auto& pair : pairs) {
      const uint32_t start = id(pair[0], pair[1]);
      const uint32_t destination = id(pair[2], pair[3]);
      // The optimum: the unlimited labels of the start segment's two directions with only
      // the share from the start point on.
      RouteSolver::SearchQueue seeds;
      // Reference labels come from an unlimited backward run from the same destination.
      unlimitedBackward(*solver, destination, &seeds);
      const std::map<uint32_t, int64_t> reference = grid_search::referenceBackward(*solver, seeds);
      int64_t optimum = INT64_MAX;
      for (const uint32_t direction : {start | 1, start & ~1u}) {
        const auto found = reference.find(direction);
        if (found == reference.end())
          continue;
        const int32_t full = solver->segmentCost(segmentOf(direction), direction);
        // The start point lies halfway along.
        optimum = std::min<int64_t>(
            optimum, found->second - full + std::max(1, static_cast<int32_t>(0.5 * full)));
      }
      ASSERT_NE(optimum, INT64_MAX);

      // Turns the unlimited search off, so this run is the normal one that the heuristic bound
      // checked below applies to.
      solver->unlimitedSearch = false;
      solver->resetComputation();
      solver->otherCosts.clear();
      solver->startMatch = grid_search::halfway(start);
      solver->startMatch.direction = 3;
      solver->destinationMatch = grid_search::halfway(destination);
      RouteSolver::SearchQueue queue;
      solver->seedQueue(queue, static_cast<int32_t>(destination >> 1), solver->destinationMatch,
                        false, false);
      int32_t reached = -1;
      ASSERT_EQ(solver->propagateCosts(static_cast<int32_t>(start >> 1),
                                       static_cast<int32_t>(destination >> 1), queue, reached,
                                       false, false, 3),
                eSUCCESS)
          << mode;
      // The run may end on either direction of the start segment, so only the segment is compared.
      ASSERT_EQ(static_cast<uint32_t>(reached) >> 1, start >> 1) << mode;
      const int32_t cost = label(static_cast<uint32_t>(reached));
      EXPECT_GE(cost, optimum) << mode;
      // With a heuristicPercent of 10 and an optimum of 1850, the found cost may reach 1.1 × 1850
      // = 2035.
      EXPECT_LE(cost, (1.0 + solver->heuristicPercent / 100.0) * optimum) << mode;
    }
  }
}

}  // namespace
