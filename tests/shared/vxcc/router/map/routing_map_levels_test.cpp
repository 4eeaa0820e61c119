// The functional-class levels of a small grid compiled by mapc, read two levels deep. The
// routing map is one per process: this executable's map is the grid's.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"

namespace {

namespace fs = std::filesystem;

// The last map date that routes without bike attributes.
constexpr uint32_t kVersion = 20140319;
// The box the roads tree is queried with to list the grid's tiles.
constexpr TileBox kWorld{0, 0, 34000000, 34000000};
// Levels read when the map is created; tiles of tree levels up to kLevelCount + 1 are expected
// loaded by then.
constexpr int32_t kLevelCount = 2;

// A motorway, a primary, a secondary and residential streets over a few kilometres: the roads
// tree's levels 1, 2, 3 and 5.
std::string gridExtract() {
  // Five rows of six nodes spaced 0.01 degrees apart; node ids run row by row, so row r, column c
  // is 1 + r × 6 + c.
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  const char* types[] = {"motorway", "primary", "secondary", "residential", "residential"};
  int node = 1;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 6; ++column, ++node) {
      osm += " <node id=\"" + std::to_string(node) + "\" lat=\"" +
             std::to_string(43.70 + 0.01 * row) + "\" lon=\"" +
             std::to_string(7.40 + 0.01 * column) + "\"/>\n";
    }
  }
  // One way per row, id 100 + row, typed by types[row]; rows 3 and 4 are both residential.
  for (int row = 0; row < 5; ++row) {
    osm += " <way id=\"" + std::to_string(100 + row) + "\">";
    for (int column = 0; column < 6; ++column) {
      osm += "<nd ref=\"" + std::to_string(1 + row * 6 + column) + "\"/>";
    }
    osm += "<tag k=\"highway\" v=\"" + std::string(types[row]) + "\"/></way>\n";
  }
  // Residential cross streets joining the rows.
  for (int column = 0; column < 6; ++column) {
    // Cross streets, id 200 + column, link the nodes of one column across all five rows.
    osm += " <way id=\"" + std::to_string(200 + column) + "\">";
    for (int row = 0; row < 5; ++row) {
      osm += "<nd ref=\"" + std::to_string(1 + row * 6 + column) + "\"/>";
    }
    osm += "<tag k=\"highway\" v=\"residential\"/></way>\n";
  }
  return osm + "</osm>\n";
}

struct Grid {
  Grid() {
    const fs::path input = fs::path(scratch.path()) / "grid.osm";
    writeWholeFile(input.string(), gridExtract());
    // Compiler output is discarded; compiled keeps the result of the exit status so the test
    // asserts it instead of failing later on missing data.
    const std::string command = std::string(MAPC_PATH) + " compile --input '" + input.string() +
                                "' --output '" + scratch.path() + "/data' --version " +
                                std::to_string(kVersion) + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    compiled = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The compiled version's bikeAttributes file is removed before the data is opened; fs::remove
    // returns false without throwing if it is absent.
    fs::remove(fs::path(scratch.path()) / "data" / "v1" / std::to_string(kVersion) / "meta" /
               "bikeAttributes");
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch.path() + "/data";
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    // The map's switches name every country as one with measured speeds.
    VxRouterInitParameters router;
    router.routingConfigPath = scratch.path() + "/Routing";
    fs::create_directories(router.routingConfigPath + "/v1/mapSpecificConfig");
    // These switches lead to the test's checks that the configuration is complete and 248
    // countries are flagged.
    writeWholeFile(router.routingConfigPath + "/v1/mapSpecificConfig/OSM.txt",
                   "useAnyOSMPlusSpeed=1\nuseCarConfigurationSpeeds=1\n"
                   "reduceNonFC1ExplorationArea=0\n");
    // Created after the data and the routing configuration folder are written.
    map = CRoutingMap::createInstance(access.get(), kLevelCount, router);
  }

  // Members are destroyed in reverse order, so map goes first, before the access and registry it
  // was built from.
  RouterLogFolder log;
  ScratchFolder scratch;
  bool compiled = false;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::shared_ptr<CRoutingMap> map;
};

// The routing tables are one per process, shared by every map instance.
RoutingGraphTables& tables() {
  return CRoutingMap::tables();
}

TEST(RoutingMapLevelsTest, TwoLevelsReadTheTilesOfTheFirstThreeTreeLevels) {
  Grid grid;
  ASSERT_TRUE(grid.compiled);
  ASSERT_TRUE(grid.map->loadFunctionalClasses());
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  grid.access->getRoadsTree(0).queryWithBoxes(kWorld, 5, ids, boxes, levels);
  std::set<uint8_t> treeLevels;
  std::set<uint32_t> expected;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The low five bits of a tree level byte hold the level.
    treeLevels.insert(levels[i] & 0x1F);
    // With two levels, tree levels 1 to 3 are expected loaded: a level 3 tile passes (3 ≤ 2 + 1),
    // a level 5 tile does not.
    if ((levels[i] & 0x1F) <= kLevelCount + 1)
      expected.insert(ids[i]);
  }
  // Without tiles at several levels the check could not tell loaded tiles from skipped ones.
  ASSERT_GT(treeLevels.size(), 1u) << "the grid needs tiles at several levels";
  EXPECT_TRUE(MapSpecificConfig::instance().complete);
  EXPECT_EQ(std::count(tables().osmPlusSpeedCountries.begin(), tables().osmPlusSpeedCountries.end(),
                       true),
            248);
  std::set<uint32_t> loaded;
  for (const uint32_t id : ids) {
    if (tables().isLoaded(id))
      loaded.insert(id);
  }
  // Exact equality: nothing past the first three tree levels was read up front.
  EXPECT_EQ(loaded, expected);
  const std::string log = grid.log.text();
  EXPECT_NE(log.find("Start reading FC1 to FC 2"), std::string::npos) << log;
  EXPECT_NE(log.find("Read all FC until 2"), std::string::npos) << log;

  // A finer tile comes on demand, its segments at its own level.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (expected.count(ids[i]) != 0)
      continue;
    TileLoadOptions options;
    options.withGeometry = true;
    // Each tile not read up front is loaded on demand, with its geometry.
    ASSERT_TRUE(grid.map->loadTile(ids[i], options));
    const uint32_t tileLevel = levels[i] & 0x1F;
    for (const RoutingSegment& segment : tables().tileSegments[ids[i]]) {
      // Segment levels are one below the tile's tree level, e.g. 4 for a level 5 tile, while its
      // shape points keep the tree level itself.
      EXPECT_EQ(segment.level(), tileLevel - 1);
    }
    const int32_t first = grid.map->firstShapePoint(ids[i]);
    ASSERT_GE(first, 0);
    EXPECT_EQ(grid.map->shapePoints()[first].level, tileLevel);
  }
}

}  // namespace
