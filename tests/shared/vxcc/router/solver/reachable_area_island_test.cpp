// A reachable area whose start lies on a small road network with no other road within reach:
// the island itself is the answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <string>

#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"

namespace {

using street_grid::Place;

// A block of four streets about 170 m by 160 m, the only roads of the map.
constexpr double kSouth = 43.60;
constexpr double kWest = 7.20;
const Place kCorners[] = {{1, kSouth, kWest},
                          {2, kSouth, kWest + 0.002},
                          {3, kSouth + 0.0015, kWest + 0.002},
                          {4, kSouth + 0.0015, kWest}};

std::string islandExtract() {
  using street_grid::detail::node;
  using street_grid::detail::tag;
  using street_grid::detail::way;
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  osm += " <bounds minlat=\"43.59\" minlon=\"7.19\" maxlat=\"43.61\" maxlon=\"7.21\"/>\n";
  for (const Place& corner : kCorners)
    osm += node(corner);
  for (int side = 0; side < 4; ++side) {
    osm += way(100 + side, {kCorners[side].id, kCorners[(side + 1) % 4].id},
               tag("highway", "residential") + tag("name", "Island Side " + std::to_string(side)));
  }
  return osm + "</osm>\n";
}

street_grid::CompiledStreetGrid& island() {
  static street_grid::CompiledStreetGrid compiled(islandExtract());
  return compiled;
}

TEST(ReachableAreaIsland, AStartWithNoOtherRoadNearGivesTheIslandItself) {
  ASSERT_TRUE(island().compiled) << island().compileLog();
  RouteSolver solver(island().access.get(), nullptr, 4, false, island().router, true);
  const Place start{0, kSouth, kWest + 0.001};
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(0);
  input.reachRequest = true;
  input.unit = 0;
  input.range = 300;
  input.startMercator = {start.mercator().x, start.mercator().y};
  auto hull = std::make_shared<CDriveHull>(1);
  ASSERT_EQ(solver.DriveHullOnboard(input, hull), eSUCCESS);
  EXPECT_EQ(hull->containsPoint(start.mercator().x, start.mercator().y), 1);
  // The whole block is reached, not only the street of the start.
  std::array<int32_t, 4> box{};
  ASSERT_TRUE(hull->getBoundingBox(box));
  const int32_t slack = 2 * hull->cellSize;
  for (const Place& corner : kCorners) {
    const MercatorPosition at = corner.mercator();
    EXPECT_GE(at.x, box[0] - slack);
    EXPECT_GE(at.y, box[1] - slack);
    EXPECT_LE(at.x, box[2] + slack);
    EXPECT_LE(at.y, box[3] + slack);
  }
}

}  // namespace
