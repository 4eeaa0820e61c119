// A map whose elevation index is missing: a computation is refused before any table is
// built. The routing map is one per process: this executable's is the street grid's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace {

namespace fs = std::filesystem;

TEST(RouteSolverNoElevationsTest, AComputationWithoutTheElevationIndexIsRefused) {
  street_grid::CompiledStreetGrid grid;
  ASSERT_TRUE(grid.compiled) << grid.compileLog();
  const fs::path index = fs::path(grid.dataPath) / "v1" / std::to_string(street_grid::kVersion) /
                         "meta" / "elevations";
  ASSERT_TRUE(fs::remove(index));
  VXInitParameters parameters;
  parameters.dataPaths[0] = grid.dataPath;
  MapVersionRegistry registry;
  MapAccess access(parameters, 102400, registry);
  RouteSolver solver(&access, nullptr, 4, false, grid.router, true);
  ASSERT_TRUE(solver.functionalClassesLoaded);
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  EXPECT_EQ(solver.SetRouteMode(input, nullptr, false), eMISSING_ELEVATION_METAFILE);
  EXPECT_TRUE(solver.costFactors.empty());
}

}  // namespace
