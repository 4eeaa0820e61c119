#pragma once

// A route manager over the compiled street grid (GridSolver.h) whose current route, computed
// on board by its routing thread, is exposed before the test goes on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/router/solver/GridSolver.h"

namespace grid_manager {

// Mercator points and route items (which give each route a folder of its own).
inline constexpr int32_t kPointsAndItems = 0x2 | 0x10;

// Just north of the middle of the block east of junction (row, column).
inline street_grid::Place rowMiddle(int row, int column) {
  const street_grid::Place a = street_grid::junction(row, column);
  const street_grid::Place b = street_grid::junction(row, column + 1);
  return {0, a.latitude + 0.00005, (a.longitude + b.longitude) / 2};
}

// On board across the grid, from the block east of (1, 0) to the block east of (3, 2).
inline SRouteManagerInput routeInput(int32_t routeMode) {
  SRouteManagerInput input;
  input.connectionMode = 1;
  input.routeProfile.fromRouteMode(routeMode);
  input.computeFlags = kPointsAndItems;
  const MercatorPosition from = rowMiddle(1, 0).mercator();
  const MercatorPosition to = rowMiddle(3, 2).mercator();
  input.startMercator = {from.x, from.y};
  input.destinationMercator = {to.x, to.y};
  input.startGeo = inputGeoOf(input.startMercator);
  input.destinationGeo = inputGeoOf(input.destinationMercator);
  return input;
}

// Where the managers keep their routes' files.
inline std::string routeFolder() {
  static ScratchFolder scratch;
  return scratch / "visualAdvices";
}

// Nothing is posted or running when it returns; a failure is the caller's test failure.
inline std::unique_ptr<RouteManager> managerWithRoute(int32_t routeMode) {
  auto manager = std::unique_ptr<RouteManager>(RouteManager::createInstance(
      grid_solver::grid().access.get(), "", "en", routeFolder(), grid_solver::grid().router));
  manager->startNewComputation(routeInput(routeMode));
  for (int wait = 0; wait < 3000; ++wait) {
    if (manager->routeState() == RouteManager::kRouteStateExposed &&
        (manager->runningFlags() & ManagerFlags::kActionMask) == 0 &&
        manager->pendingKind() == CommandKind::kNone) {
      return manager;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no route exposed, route state " << manager->routeState();
  return manager;
}

}  // namespace grid_manager
