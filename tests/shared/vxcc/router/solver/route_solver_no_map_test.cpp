// A solver over a data folder without any map: it keeps its tile arrays unread and refuses
// every computation before building anything. The routing map is one per process: this
// executable's has no tiles.

#include <gtest/gtest.h>

#include <memory>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(RouteSolverNoMapTest, NothingIsPreparedAndEveryComputationIsRefused) {
  ScratchFolder scratch;
  MapVersionRegistry registry;
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch.path() + "/data";
  MapAccess access(parameters, 102400, registry);
  VxRouterInitParameters router;
  router.routingConfigPath = scratch.path() + "/Routing";
  RouteSolver solver(&access, nullptr, 0, true, router, true);
  EXPECT_FALSE(solver.functionalClassesLoaded);
  EXPECT_TRUE(solver.tileLoadTried.empty());
  EXPECT_TRUE(solver.tileCostBase.empty());
  solver.prepareTileFlags();
  EXPECT_FALSE(solver.functionalClassesLoaded);

  for (const int32_t mode : {kRouteModeCarFastest, kRouteModePedestrian, kRouteModeBicycleEco25}) {
    SRouteSolverInput input;
    input.routeProfile.fromRouteMode(mode);
    EXPECT_EQ(solver.SetRouteMode(input, nullptr, false), eNO_TILE_IN_THE_WORLD) << mode;
    EXPECT_TRUE(solver.costFactors.empty());
  }
  SSegmentForRoutingMatching match;
  EXPECT_FALSE(
      solver.matchPosition(1 << 24, 1 << 24, 90, 12000.0f, solver.input.routeProfile, match, 5));
  EXPECT_EQ(match.tileId, -1);
  EXPECT_FALSE(solver.getRoadTile(1));

  // Releasing what was never built is harmless.
  solver.resetComputation();
  solver.freeMemory();
  solver.unloadRoutingMap();
  EXPECT_FALSE(solver.functionalClassesLoaded);
}

}  // namespace
