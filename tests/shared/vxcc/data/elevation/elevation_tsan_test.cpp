// Heights asked for on several threads while map versions are reloaded, which starts the
// elevation manager afresh each time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"

namespace {

namespace fixture = elevation_fixture;

// A one-version data folder with an elevation index listing the two Monaco tiles, and both tiles
// on disk. Readers check fixed expected answers while the main thread reloads map versions over
// and over.
TEST(ElevationThreadsTest, QueriesDuringReloadsAnswerTheTilesHeights) {
  ScratchFolder scratch;
  const std::string data = scratch / "data";
  std::filesystem::create_directories(data + "/v1/20150413/meta");
  ASSERT_TRUE(fixture::writeIndex(data + "/v1/20150413/meta/elevations", {{532, 373}, {533, 373}}));
  ASSERT_TRUE(fixture::writeTile(data + "/v1", 532, 373, fixture::ramp()));
  ASSERT_TRUE(fixture::writeTile(data + "/v1", 533, 373, fixture::plateau()));
  VXInitParameters parameters;
  parameters.dataPaths[0] = data;
  MapVersionRegistry registry;
  MapAccess access(parameters, 102400, registry);
  ASSERT_EQ(access.currentVersion(), 20150413u);
  // Taken once, before any thread starts. Every reader keeps using this reference across all the
  // reloads.
  ElevationManager& heights = access.elevationManager();

  // Points over Monaco's two squares, and one over the sea square south of them.
  const vec2<double> monteCarlo = gpsToMercator(7.4270, 43.7396);
  // Column 10 of the ramp tile, 40 m. Row 200 changes nothing, since the ramp is level down each
  // column.
  const double rampX = 532 * 32768.0 + 64 * 10;
  const double rampY = 373 * 32768.0 + 64 * 200;
  // This square is not in the index, so it reads 0.
  const vec2<double> sea = gpsToMercator(7.43, 43.2);

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> queries{0};
  std::vector<std::thread> readers;
  // Offsetting by t makes the four threads run different kinds of query at the same moment.
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i, ++queries) {
        switch ((i + t) % 4) {
          case 0:
            wrong += heights.getElevation(monteCarlo.x, monteCarlo.y, 1, 255, true) != 400.0f;
            break;
          case 1:
            wrong += heights.getElevationRaw(rampX, rampY, 1, 255, true) != 40.0f;
            break;
          case 2: {
            float metres = 0.0f;
            uint32_t tileId = 0;
            wrong += heights.getTerrainElevation(monteCarlo.x, monteCarlo.y, 1, true, metres,
                                                 tileId) != ElevationManager::kTerrainReady ||
                     metres != 400.0f;
            break;
          }
          default: {
            wrong += heights.getElevation(sea.x, sea.y, 1, 255, true) != 0.0f;
            std::vector<uint32_t> listed;
            // Over the whole world at level 1, only the two indexed tiles may be listed, whatever
            // reload is under way.
            heights.listTilesInBox(0, 0, (1 << 25) - 1, (1 << 25) - 1, 1, 1, listed);
            wrong += listed.size() != 2;
            wrong += !heights.isTileAvailable(fixture::tileId(533, 373));
            break;
          }
        }
      }
    });
  }
  // Reloads go on until every kind of query has met several of them.
  for (int reload = 0; reload < 20 || queries.load() < 200; ++reload) {
    access.reloadMapVersions();
  }
  // The readers see stop only between queries, so join waits for each one's last query to finish.
  stop = true;
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
