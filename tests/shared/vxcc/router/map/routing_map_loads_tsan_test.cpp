// Tile loads on demand into a routing map that reads no level up front, as the route solvers
// create it, over a copy of the compiled Monaco. The routing map is one per process: each test
// runs in a process of its own with this executable's map.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test copies the compiled map into a scratch folder through MonacoCopy, creates the routing
// map over that copy, and drives loadFunctionalClasses and loadTile while checking the static
// tables that CRoutingMap::tables() exposes. The copy starts without bikeAttributes, so
// addBikeAttributes must run before loadFunctionalClasses can succeed, and that call must succeed
// before tiles load. The last test runs two loader threads and a resetter thread on one map, then
// compares every tile still marked loaded with a fresh decode of that tile. kMonaco names the
// version folder in both the compiled data and the copy.
constexpr uint32_t kMonaco = 20150413;
// The box handed to queryWithBoxes to collect the tile ids the tests walk.
constexpr TileBox kWorld{0, 0, 34000000, 34000000};
// Left out of the copy's cache: a tile that has to be downloaded.
constexpr uint32_t kMissingTile = 1;

fs::path compiledVersion() {
  // With YPK_DATA_DIR unset the path starts empty, so it resolves against the working directory.
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  return fs::path(dataDir == nullptr ? "" : dataDir) / "maps" / "v1" / std::to_string(kMonaco);
}

// Monaco's meta files and road tiles without the bike attributes and one tile; the attribute
// table cut to its first records when asked.
struct MonacoCopy {
  // Builds v1/<version>/meta and cache under the scratch folder, opens MapAccess on it and creates
  // the map. tileIds is filled from the copied roads tree, so the id of the left-out tile can
  // still appear in it.
  explicit MonacoCopy(std::uintmax_t attributeRecords = 0) {
    const fs::path version = fs::path(scratch.path()) / "v1" / std::to_string(kMonaco);
    fs::create_directories(version / "meta");
    fs::create_directories(version / "cache");
    for (const auto& entry : fs::directory_iterator(compiledVersion() / "meta")) {
      // bikeAttributes stays out so loadFunctionalClasses fails until addBikeAttributes copies it
      // in.
      if (entry.path().filename() != "bikeAttributes") {
        fs::copy_file(entry.path(), version / "meta" / entry.path().filename());
      }
    }
    // Each record counts as 8 bytes: MonacoCopy(1) cuts the file to 8 bytes, and the default of
    // zero leaves it whole.
    if (attributeRecords != 0)
      fs::resize_file(version / "meta" / "attributes", attributeRecords * 8);
    for (const auto& entry : fs::directory_iterator(compiledVersion() / "cache")) {
      // Only .rng files are copied, and the one named after kMissingTile (1.rng) is dropped.
      if (entry.path().extension() == ".rng" &&
          entry.path().filename() != std::to_string(kMissingTile) + ".rng") {
        fs::copy_file(entry.path(), version / "cache" / entry.path().filename());
      }
    }
    VXInitParameters parameters;
    // The scratch folder is the first data path, so MapAccess finds v1/<version> beneath it.
    parameters.dataPaths[0] = scratch.path();
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    map = CRoutingMap::createInstance(access.get(), 0, VxRouterInitParameters{});
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    access->getRoadsTree(0).queryWithBoxes(kWorld, 5, tileIds, boxes, levels);
  }
  // copy_file with default options fails when the target already exists, so call this once per
  // copy.
  void addBikeAttributes() {
    fs::copy_file(
        compiledVersion() / "meta" / "bikeAttributes",
        fs::path(scratch.path()) / "v1" / std::to_string(kMonaco) / "meta" / "bikeAttributes");
  }

  // Members are destroyed in reverse order: tileIds, map, access, registry, then scratch and log.
  // The map therefore goes before the MapAccess it was created with, and the copied files outlive
  // both.
  RouterLogFolder log;
  ScratchFolder scratch;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::shared_ptr<CRoutingMap> map;
  std::vector<uint32_t> tileIds;
};

// Shorthand for the routing map's static tables, which the tests read after loading.
RoutingGraphTables& tables() {
  return CRoutingMap::tables();
}

// Before bikeAttributes exists, both calls fail. Once it is in, loading reads no level, as the log
// line and the zero segment count show, but still sizes tileCount.
TEST(RoutingMapLoadsTest, ARecentMapNeedsItsBikeAttributesBeforeItsLevels) {
  MonacoCopy monaco;
  EXPECT_FALSE(monaco.map->loadFunctionalClasses());
  EXPECT_FALSE(monaco.map->loadTile(2, {}));
  monaco.addBikeAttributes();
  ASSERT_TRUE(monaco.map->loadFunctionalClasses());
  EXPECT_NE(monaco.log.text().find("Read no FC"), std::string::npos);
  EXPECT_EQ(tables().totalSegments, 0u);
  // tileCount is the largest id in the tree, not the number of ids.
  EXPECT_EQ(tables().tileCount, *std::max_element(monaco.tileIds.begin(), monaco.tileIds.end()));
}

// A download is requested with two seconds allowed, yet the call must return within one second.
// The tile must be reported in missing and must not be marked loaded.
TEST(RoutingMapLoadsTest, AMissingTileWhileOfflineAnswersAtOnce) {
  MonacoCopy monaco;
  monaco.addBikeAttributes();
  ASSERT_TRUE(monaco.map->loadFunctionalClasses());
  TileLoadOptions options;
  options.requestDownload = true;
  options.waitSeconds = 2;
  std::set<uint32_t> missing;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(monaco.map->loadTile(kMissingTile, options, &missing));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(missing, std::set<uint32_t>{kMissingTile});
  EXPECT_FALSE(tables().isLoaded(kMissingTile));
  // Tiles past the roads tree's ids are no tiles.
  EXPECT_FALSE(monaco.map->loadTile(tables().tileCount + 1, options, &missing));
  // Id 0 is refused as well.
  EXPECT_FALSE(monaco.map->loadTile(0, options, &missing));
}

// At least one tile must be refused, or the truncated attribute table tested nothing.
TEST(RoutingMapLoadsTest, ATileTheBindRefusesIsMissingAndNotLoaded) {
  // Only the first road type is left, so tiles with any other are refused when bound.
  MonacoCopy monaco(1);
  monaco.addBikeAttributes();
  ASSERT_TRUE(monaco.map->loadFunctionalClasses());
  int refused = 0;
  for (const uint32_t id : monaco.tileIds) {
    if (id == kMissingTile)
      continue;
    std::set<uint32_t> missing;
    const bool loaded = monaco.map->loadTile(id, {}, &missing);
    // loadTile's result, isLoaded and the missing set must agree for every tile.
    EXPECT_EQ(tables().isLoaded(id), loaded) << id;
    EXPECT_EQ(missing.contains(id), !loaded) << id;
    if (loaded)
      continue;
    ++refused;
    EXPECT_TRUE(tables().tileSegments[id].empty()) << id;
    // A later call tries again, and is refused again.
    EXPECT_FALSE(monaco.map->loadTile(id, {}, &missing));
  }
  EXPECT_GT(refused, 0);
}

// Two loaders walk the present tiles in opposite orders for 20 rounds while a third thread keeps
// calling tryResetTiles. Every load must succeed. Afterwards each tile still loaded must hold
// exactly the decoded segment count, with node indices inside the node table.
TEST(RoutingMapLoadsTest, LoadersAndAResetLeaveEveryLoadedTileComplete) {
  MonacoCopy monaco;
  monaco.addBikeAttributes();
  ASSERT_TRUE(monaco.map->loadFunctionalClasses());
  std::vector<uint32_t> present;
  for (const uint32_t id : monaco.tileIds) {
    if (id != kMissingTile)
      present.push_back(id);
  }
  ASSERT_GE(present.size(), 2u);

  // stop is set only after both loaders have joined, so the resetter runs for the whole of their
  // work.
  std::atomic<bool> stop{false};
  std::atomic<int> resets{0};
  const auto loader = [&](bool backwards) {
    for (int round = 0; round < 20; ++round) {
      for (std::size_t i = 0; i < present.size(); ++i) {
        const uint32_t id = present[backwards ? present.size() - 1 - i : i];
        TileLoadOptions options;
        // Odd rounds ask for geometry, so loads with and without it alternate on each tile.
        options.withGeometry = (round & 1) != 0;
        EXPECT_TRUE(monaco.map->loadTile(id, options));
      }
    }
  };
  std::thread first(loader, false);
  std::thread second(loader, true);
  std::thread resetter([&] {
    while (!stop.load()) {
      resets += monaco.map->tryResetTiles() ? 1 : 0;
      std::this_thread::yield();
    }
  });
  first.join();
  second.join();
  stop = true;
  resetter.join();
  // The reset count is only recorded, because how many resets succeed depends on timing.
  RecordProperty("resets", resets.load());

  for (const uint32_t id : present) {
    // A reset may leave tiles unloaded, so only tiles still loaded are checked.
    if (!tables().isLoaded(id))
      continue;
    const std::shared_ptr<RoadTile> tile = monaco.access->getRoadTile(
        0, id, 4, RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB);
    ASSERT_TRUE(tile);
    ASSERT_EQ(tables().tileSegments[id].size(), tile->segments.size()) << id;
    for (const RoutingSegment& segment : tables().tileSegments[id]) {
      ASSERT_LT(segment.startNode(), tables().nodes.size());
      ASSERT_LT(segment.endNode(), tables().nodes.size());
    }
  }
}

}  // namespace
