// A search cancelled from another thread ends as cancelled and says so in the log. The
// routing map is one per process: this executable's map is the grid's.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/GridSearch.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace {

TEST(CostPropagationCancelTest, ClearingKeepRunningFromAnotherThreadCancelsTheSearch) {
  ASSERT_TRUE(grid_solver::grid().compiled) << grid_solver::grid().compileLog();
  RouterLogFolder log;
  std::unique_ptr<RouteSolver> solver = grid_solver::makeSolver();
  ASSERT_EQ(grid_solver::setUp(*solver, kRouteModePedestrian), eSUCCESS);
  const uint32_t destination =
      grid_solver::directed(street_grid::junction(2, 2), street_grid::junction(2, 3));
  ASSERT_NE(destination, UINT32_MAX);

  std::thread canceller([&solver] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    solver->keepRunning = false;
  });
  // Searches run until one notices the cancel; each ends in a bounded number of pops.
  RouteStatus status = eSUCCESS;
  for (int run = 0; run < 100000 && status != eCOMPUTATION_CANCELED; ++run)
    status = grid_search::unlimitedBackward(*solver, destination);
  canceller.join();
  EXPECT_EQ(status, eCOMPUTATION_CANCELED);
  const std::string text = log.text();
  EXPECT_NE(text.find("Cost propagation stopped because of route canceling"), std::string::npos)
      << text;
}

}  // namespace
