// The route manager's solver and a place tracker's solver set up and match on two threads
// while a third frees the manager solver's memory: the on-board mutex serialises them, and
// the tracker's solver reads the routing map under gPoiTrackerRoutingLock while the
// manager's lets the map release tiles and slopes under its write side.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using street_grid::junction;

constexpr int kRounds = 15;

TEST(RouteSolverLocksTsanTest, TwoSolversAndAMemoryReleaseTakeTurns) {
  ASSERT_TRUE(grid().compiled) << grid().compileLog();
  RouteSolver manager(grid().access.get(), nullptr, 4, true, grid().router, true);
  RouteSolver tracker(grid().access.get(), nullptr, 4, false, grid().router, true);
  const street_grid::Place west = junction(1, 1);
  const street_grid::Place east = junction(1, 2);
  const MercatorPosition point =
      street_grid::Place{0, west.latitude + 0.0001, (west.longitude + east.longitude) / 2}
          .mercator();
  std::atomic<int> matched{0};
  std::atomic<int> failures{0};

  const auto compute = [&](RouteSolver& solver, int32_t mode, int32_t turningBackCost) {
    for (int round = 0; round < kRounds; ++round) {
      std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
      std::shared_lock<std::shared_mutex> poiTracker(gPoiTrackerRoutingLock, std::defer_lock);
      if (!solver.liveTileRelease)
        poiTracker.lock();
      SRouteSolverInput input;
      input.routeProfile.fromRouteMode(mode);
      if (solver.SetRouteMode(input, nullptr, false) != eSUCCESS ||
          routeCostConstants().turningBackCost != turningBackCost) {
        failures.fetch_add(1);
        continue;
      }
      SSegmentForRoutingMatching match;
      if (solver.matchPosition(point.x, point.y, 90, 100.0f, input.routeProfile, match, 5))
        matched.fetch_add(1);
      if (solver.liveTileRelease)
        solver.resetComputation();
    }
  };
  std::thread managerThread(compute, std::ref(manager), kRouteModeCarFastest,
                            kTurningBackCostCarFastest);
  std::thread trackerThread(compute, std::ref(tracker), kRouteModePedestrian,
                            kTurningBackCostOtherProfiles);
  std::thread release([&] {
    for (int round = 0; round < kRounds; ++round)
      manager.freeMemory();
  });
  managerThread.join();
  trackerThread.join();
  release.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(matched.load(), 2 * kRounds);
}

}  // namespace
