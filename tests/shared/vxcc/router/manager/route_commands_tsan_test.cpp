// The commands and their priority rule against a route the manager computed on the street
// grid. The routing thread is held at the start of the command it took, so that what later
// commands leave in the pending slot can be read.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/manager/GridManager.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"

namespace {

using grid_manager::managerWithRoute;
using grid_manager::routeInput;
using grid_solver::grid;
using std::chrono::milliseconds;

// A road block and an unblock-all each also carry kModifiesRoute, so the pending flags checked
// below are these combined values.
constexpr uint32_t kBlock = ManagerFlags::kBlock | ManagerFlags::kModifiesRoute;
constexpr uint32_t kUnblockAll = ManagerFlags::kUnblockAll | ManagerFlags::kModifiesRoute;

// A reachable-area request on the same start as the grid route, with range 600.
SRouteManagerInput areaInput() {
  SRouteManagerInput input = routeInput(kRouteModeCarFastest);
  input.reachRequest = true;
  input.range = 600;
  return input;
}

// The traveller stands at the route's start; the host does not navigate.
struct Traveller {
  float longitude;
  float latitude;
  // Left default-constructed, so the traveller has no matched segment.
  SegmentForMatching segment;
};

Traveller atStart() {
  const SRouteManagerInput input = routeInput(kRouteModeCarFastest);
  return {input.startGeo[0], input.startGeo[1], SegmentForMatching()};
}

void reroute(RouteManager& manager) {
  const Traveller at = atStart();
  // No reference route, a zero argument and no requester to be told of the result.
  manager.requestRerouting(at.longitude, at.latitude, at.segment, nullptr, 0, nullptr);
}

void blockRoadAhead(RouteManager& manager) {
  const Traveller at = atStart();
  // Blocks 100 of road from the traveller's position; the expected log line names the same 100
  // metres.
  manager.blockRoads(at.longitude, at.latitude, at.segment, 100);
}

void unblockAll(RouteManager& manager) {
  const Traveller at = atStart();
  manager.unblockAllRoads(at.longitude, at.latitude, at.segment);
}

class RouteCommandsTest : public ::testing::Test {
 protected:
  // Every test needs the compiled street grid, and a failed compile stops the suite with its log.
  static void SetUpTestSuite() { ASSERT_TRUE(grid().compiled) << grid().compileLog(); }

  // The command the routing thread takes and keeps at the start of its computation.
  static void holdWith(RouteManager& manager, const std::function<void(RouteManager&)>& command) {
    // The latch is armed before the command is posted, so the routing thread cannot pass the start
    // of the computation before the test waits. The thread then stays there while later commands
    // land in the pending slot.
    manager.armComputationLatch();
    command(manager);
    // The test allows five seconds for the routing thread to take the command and stop at the
    // latch.
    ASSERT_TRUE(manager.waitAtComputationLatch(milliseconds(5000)));
  }

  RouterLogFolder log_;
};

TEST_F(RouteCommandsTest, PriorityRuleDecidesWhatThePendingSlotHolds) {
  using Command = std::function<void(RouteManager&)>;
  const auto newComputation = [](RouteManager& manager) {
    manager.startNewComputation(routeInput(kRouteModeCarFastest));
  };
  const auto area = [](RouteManager& manager) { manager.startDriveHullComputation(areaInput()); };
  // Each case gives the command the thread holds, the commands then posted in order, and what the
  // pending slot and the log must show afterwards.
  const struct {
    const char* what;
    Command held;
    std::vector<Command> posted;
    uint32_t pendingFlags;
    int32_t pendingKind;
    const char* logLine;
  } cases[] = {
      {"a pending new computation outranks a rerouting",
       newComputation,
       {newComputation, reroute},
       ManagerFlags::kNewComputation,
       CommandKind::kRoute,
       "Rerouting not accepted: a route calculation command was already given."},
      {"a road block replaces a pending rerouting",
       reroute,
       {reroute, blockRoadAhead},
       kBlock,
       CommandKind::kRoute,
       "Block previous route from segment 0 for 100 meters"},
      {"a pending unblock-all outranks a road block",
       reroute,
       {unblockAll, blockRoadAhead},
       kUnblockAll,
       CommandKind::kRoute,
       "Action: 3. No valid route or too low priority."},
      {"an unblock-all interrupts a running road block",
       blockRoadAhead,
       {unblockAll},
       kUnblockAll,
       CommandKind::kRoute,
       "UnBlock all segments"},
      {"a road block does not interrupt a running unblock-all",
       unblockAll,
       {blockRoadAhead},
       0,
       CommandKind::kNone,
       "Action: 3. Priority too low to interrupt the current (not-exposed-yet-)calculation."},
      {"a pending reachable area is not overwritten by a rerouting",
       reroute,
       {area, reroute},
       ManagerFlags::kDriveHull,
       CommandKind::kDriveHull,
       "Rerouting not accepted: a route calculation command was already given."},
  };
  // Each case gets its own manager with a finished route, so no pending state carries over from
  // one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto manager = managerWithRoute(kRouteModeCarFastest);
    holdWith(*manager, c.held);
    // Only log text written after the held command counts, so a line left by the held command
    // cannot satisfy the check.
    const std::size_t logBefore = log_.text().size();
    for (const Command& command : c.posted) {
      command(*manager);
    }
    // Flags 0 together with kNone mean the posted command was refused outright and nothing is
    // pending.
    EXPECT_EQ(manager->pendingFlags(), c.pendingFlags);
    EXPECT_EQ(manager->pendingKind(), c.pendingKind);
    EXPECT_NE(log_.text().find(c.logLine, logBefore), std::string::npos);
  }
}

TEST_F(RouteCommandsTest, OnlyAGivenPositionReplacesTheStart) {
  auto manager = managerWithRoute(kRouteModeCarFastest);
  const SRouteManagerInput route = routeInput(kRouteModeCarFastest);
  holdWith(*manager, reroute);
  const SegmentForMatching none;
  // The first block leaves the pending start at the route's own start. The second block moves it
  // to 0.02, 0.0 in both its geographic and mercator forms.
  manager->blockRoads(0.005f, -0.003f, none, 100);
  EXPECT_EQ(manager->pendingInput().startGeo, route.startGeo);
  manager->blockRoads(0.02f, 0.0f, none, 100);
  const SRouteManagerInput moved = manager->pendingInput();
  EXPECT_EQ(moved.startGeo[0], 0.02f);
  EXPECT_EQ(moved.startGeo[1], 0.0f);
  EXPECT_EQ(moved.startMercator, inputMercatorOf(0.02f, 0.0f));
}

TEST_F(RouteCommandsTest, TheRoadAheadIsBlockedHarderForTheFastestCar) {
  const struct {
    int32_t routeMode;
    float factor;
  } cases[] = {{kRouteModeCarFastest, 1000.0f}, {kRouteModeCarShortest, 25.0f}};
  for (const auto& c : cases) {
    auto manager = managerWithRoute(c.routeMode);
    holdWith(*manager, reroute);
    blockRoadAhead(*manager);
    const SRouteManagerInput pending = manager->pendingInput();
    ASSERT_EQ(pending.routeReferences.size(), 1u) << c.routeMode;
    EXPECT_EQ(pending.routeReferences[0].factor, c.factor);
    EXPECT_EQ(pending.routeReferences[0].oneWay, 0);
    EXPECT_EQ(pending.routeReferences[0].distance, 100);
    // An unblock-all then drops the road block again.
    unblockAll(*manager);
    EXPECT_TRUE(manager->pendingInput().routeReferences.empty());
  }
}

TEST_F(RouteCommandsTest, ClearingOnlyTheAlternativesLetsARunningReroutingGoOn) {
  auto manager = managerWithRoute(kRouteModeCarFastest);
  holdWith(*manager, reroute);
  // Argument 1 clears only the alternatives: the running reroute goes on, and a cancel holding
  // kClearAlternatives waits. Argument 0 then stops the computation and adds kClearRoutes.
  manager->cancelComputation(1);
  EXPECT_TRUE(manager->keepsRunning());
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kClearAlternatives);
  EXPECT_EQ(manager->pendingKind(), CommandKind::kCancel);
  EXPECT_EQ(manager->routeState(), RouteManager::kRouteStateCancelled);
  manager->cancelComputation(0);
  EXPECT_FALSE(manager->keepsRunning());
  EXPECT_EQ(manager->pendingFlags(), ManagerFlags::kClearRoutes | ManagerFlags::kClearAlternatives);
}

TEST_F(RouteCommandsTest, AReachableAreaCancelsARouteButWaitsForAnotherArea) {
  auto manager = managerWithRoute(kRouteModeCarFastest);
  holdWith(*manager, reroute);
  // A reachable area posted during a reroute stops that reroute, so keepsRunning turns false, and
  // the area takes the pending slot.
  manager->startDriveHullComputation(areaInput());
  EXPECT_FALSE(manager->keepsRunning());
  EXPECT_EQ(manager->pendingKind(), CommandKind::kDriveHull);

  auto computingArea = managerWithRoute(kRouteModeCarFastest);
  holdWith(*computingArea, [](RouteManager& m) { m.startDriveHullComputation(areaInput()); });
  const std::size_t logBefore = log_.text().size();
  // A second area posted while one is computing does not interrupt it; it stays pending, and the
  // refusal to start now is logged.
  computingArea->startDriveHullComputation(areaInput());
  EXPECT_TRUE(computingArea->keepsRunning());
  EXPECT_EQ(computingArea->pendingKind(), CommandKind::kDriveHull);
  EXPECT_EQ(computingArea->pendingFlags(), ManagerFlags::kDriveHull);
  EXPECT_NE(log_.text().find(
                "DriveHull not started because a DriveHull computation is already in progress.",
                logBefore),
            std::string::npos);
}

}  // namespace
