// The cost scale of a route rebuilt from pages on the last map numbered for the dearer car
// costs and on the next one.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace {

using street_grid::CompiledStreetGrid;

// Two compilations of the same extract that differ only in the map number passed. Both are static,
// so each grid is compiled once.
TEST(OnlinePagesOldMap, CarsCostMoreOnMapsUpTo20131114) {
  static CompiledStreetGrid older(street_grid::osmExtract(), 20131114);
  static CompiledStreetGrid newer(street_grid::osmExtract(), 20131115);
  ASSERT_TRUE(older.compiled) << older.compileLog();
  ASSERT_TRUE(newer.compiled) << newer.compileLog();
  // Both car modes on the older map expect a scale of 1.2; walking on the older map and driving on
  // the newer one expect 1.0.
  const struct {
    CompiledStreetGrid* grid;
    int32_t mode;
    float scale;
  } cases[] = {{&older, kRouteModeCarFastest, 1.2f},
               {&older, kRouteModeCarShortest, 1.2f},
               {&older, kRouteModePedestrian, 1.0f},
               {&newer, kRouteModeCarFastest, 1.0f}};
  for (const auto& c : cases) {
    RouteSolver solver(c.grid->access.get(), nullptr, 4, false, c.grid->router, true);
    SRouteSolverInput request;
    request.routeProfile.fromRouteMode(c.mode);
    ServerRouteResult answer;
    // One page numbered 1 with no segments is enough for prepareOnlineComputation to choose the
    // scale.
    answer.pages.resize(1);
    answer.pages[0].page = 1;
    CRoute route(0, "");
    // Zeroed first, so the expectation shows that prepareOnlineComputation wrote the value, not
    // the constructor.
    solver.costScaleFactor = 0.0f;
    ASSERT_EQ(solver.prepareOnlineComputation(answer, request, route), eSUCCESS) << c.mode;
    EXPECT_EQ(solver.costScaleFactor, c.scale) << c.mode;
  }
}

}  // namespace
