// A road tile whose download is queued is not read by the solver, even when its file is on
// the device meanwhile; once the download has ended the tile is read. The street grid's
// tiles are served by the map data stand-in, which holds the tile's answer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RouteSolverTileDownloadTest, AQueuedTileIsNoneUntilItsDownloadEnds) {
  street_grid::CompiledStreetGrid grid;
  ASSERT_TRUE(grid.compiled) << grid.compileLog();
  standin::MapDataService service;
  service.start();
  tessara::HTTP::HttpManager::getInstance().setOnline(true);

  VXInitParameters parameters;
  parameters.dataPaths[0] = grid.dataPath;
  parameters.mapServerUrl = service.mapServerUrl();
  MapVersionRegistry registry;
  MapAccess access(parameters, 102400, registry);
  RouteSolver solver(&access, nullptr, 4, false, grid.router, true);
  std::vector<uint32_t> ids;
  access.getRoadsTree(0).query({0, 0, 1 << 25, 1 << 25}, 1, 5, ids);
  ASSERT_FALSE(ids.empty());
  const uint32_t tileId = ids.front();
  const uint32_t key = tileId << 2 | 1;
  const uint32_t version = street_grid::kVersion;
  const fs::path file =
      fs::path(grid.dataPath) / "v1" / std::to_string(version) / tileCacheFilePath(key);
  const std::string bytes = readWholeFile(file.string());
  ASSERT_FALSE(bytes.empty());

  // The tile is asked for while it is missing; its answer is held.
  service.script("v1/*/cache/*.rng", standin::MapDataScript::bytes(bytes).held());
  fs::rename(file, file.string() + ".away");
  downloadTile(access.tileDownloader(), version, key, 0, RouteSolver::kRouterComponent, 10);
  ASSERT_TRUE(service.waitForHeld(1, 10s));
  ASSERT_TRUE(isTileDownloadQueued(access.tileDownloader(), version, key, 0xFF));
  fs::rename(file.string() + ".away", file);

  EXPECT_FALSE(solver.getRoadTile(static_cast<int32_t>(tileId)));
  EXPECT_EQ(solver.tileCache.lastTileId, -1);
  EXPECT_EQ(solver.tileCache.tiles.size(), 0u);

  service.releaseHeld();
  ASSERT_TRUE(eventually(
      [&] { return !isTileDownloadQueued(access.tileDownloader(), version, key, 0xFF); }));
  EXPECT_TRUE(solver.getRoadTile(static_cast<int32_t>(tileId)));
  EXPECT_EQ(solver.tileCache.lastTileId, static_cast<int32_t>(tileId));

  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  service.stop();
}

}  // namespace
