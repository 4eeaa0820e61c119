// A route rebuilt by the walk while two readers iterate its items and points under its read
// lock: every step's appends hold the write lock.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/GridRoute.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

using street_grid::junction;

// Each round resets and recomputes the same route, so both readers see it emptied and refilled ten
// times while they keep iterating.
constexpr int kRounds = 10;

// A race detector reports any unlocked write the walk makes while readers iterate; the
// expectations alone only check that every round succeeds and that the readers saw some content.
TEST(RouteWalkTsanTest, ReadersIterateItemsAndPointsWhileTheWalkAppends) {
  ASSERT_TRUE(grid_solver::grid().compiled) << grid_solver::grid().compileLog();
  const std::unique_ptr<RouteSolver> solver = grid_solver::makeSolver();
  const uint32_t start = grid_solver::directed(junction(0, 0), junction(0, 1));
  const uint32_t destination = grid_solver::directed(junction(4, 3), junction(4, 4));
  auto computed = std::make_shared<CRoute>(0, "");
  std::atomic<bool> done{false};
  std::atomic<long> seen{0};

  // Each pass holds the route's shared lock, so the two readers can overlap but never run while
  // the walk holds the write lock; summing into seen gives every read a use, and the final check
  // proves at least one pass found data.
  const auto read = [&] {
    while (!done.load()) {
      std::shared_lock<std::shared_mutex> lock(computed->lock);
      long count = 0;
      for (const auto& item : computed->items)
        count += static_cast<long>(item->points.size() + item->allowedCrossroads.size());
      for (const int32_t value : computed->mercatorPoints)
        count += value != 0 ? 1 : 0;
      for (const RouteGpsPoint& point : computed->gpsPoints)
        count += point.elevation;
      count += static_cast<long>(computed->elements.size());
      seen.fetch_add(count);
    }
  };
  std::thread first(read);
  std::thread second(read);
  int succeeded = 0;
  for (int round = 0; round < kRounds; ++round) {
    // reset(1) empties the route before compute refills it, so a reader may catch it empty, and
    // that pass adds nothing to seen.
    computed->reset(1);
    if (grid_route::compute(*solver, kRouteModeCarFastest, start, destination, *computed) ==
        eSUCCESS)
      ++succeeded;
  }
  // done is set only after the last round, so the readers stay active across every reset and
  // compute.
  done.store(true);
  first.join();
  second.join();
  EXPECT_EQ(succeeded, kRounds);
  EXPECT_GT(seen.load(), 0);
}

}  // namespace
