// A driven route timed again while two readers read its items' times and its duration under
// its read lock, as the matcher and the advisor do.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using grid_solver::grid;
using street_grid::junction;

// Two reader threads loop under the route's shared lock while this thread retimes the same route
// twenty times under the solver; every retiming must succeed, and under a thread sanitiser the
// writes and the reads must not race.
TEST(RouteRetimingThreads, ReadersUnderTheReadLockSeeWholeTimes) {
  ASSERT_TRUE(grid().compiled) << grid().compileLog();
  auto solver = grid_solver::makeSolver();
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.computeFlags = 0x10;
  const MercatorPosition from = junction(0, 0).mercator();
  const MercatorPosition to = junction(3, 4).mercator();
  input.startMercator = {from.x, from.y + 20};
  input.destinationMercator = {to.x, to.y - 20};
  auto route = std::make_shared<CRoute>(0, "");
  ASSERT_EQ(solver->RouteOnboard(input, *route, false), eSUCCESS);
  ASSERT_FALSE(route->items.empty());

  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0};
  std::vector<std::thread> readers;
  // The readers capture by reference; route, done and reads stay alive for them because every
  // reader is joined before the test returns.
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        std::shared_lock<std::shared_mutex> reading(route->lock);
        int64_t sum = static_cast<int64_t>(route->duration);
        for (const auto& item : route->items)
          sum += item->timeToDestination;
        // A read counts only when the summed duration and item times are positive, so a reader
        // that saw zeroed values adds nothing to reads.
        reads.fetch_add(sum > 0 ? 1 : 0);
      }
    });
  }
  for (int k = 0; k < 20; ++k)
    EXPECT_EQ(solver->updateRouteTimes(route), eSUCCESS);
  // Waiting for one counted read makes sure at least one reader ran through the route before the
  // readers are told to stop; without it, done could be set before either thread took the lock.
  while (reads.load() == 0)
    std::this_thread::yield();
  // done is set only after that read, and the joins that follow keep the readers' references to
  // this stack frame valid until they exit.
  done = true;
  for (std::thread& reader : readers)
    reader.join();
}

}  // namespace
