// The elevation manager of a map access over a scratch data folder, fed by the map data
// stand-in: what the index says, which tiles are downloaded, and the terrain query's
// reports through slot 29.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"
#include "tests/shared/vxcc/data/elevation/TerrainTileReports.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
namespace fixture = elevation_fixture;
using namespace std::chrono_literals;

// Passed as the renderer argument to every height query and tile request below.
constexpr uint8_t kRenderer = 255;
// Map units across one level-1 tile: 512 sample steps of 64 units each fill it.
constexpr int32_t kTile = 32768;
// The two squares of Monaco.
const uint32_t kEast = fixture::tileId(533, 373);
// Both ids have level 1 and row 373, and they differ only in x.
const uint32_t kWest = fixture::tileId(532, 373);

using namespace terrain_tile_reports;

// A point of the tile at its sample (column, row).
double xOf(uint32_t tileId, int column = 100) {
  // For example, xOf(kEast) = 533 * 32768 + 100 * 64 = 17471744, a point 100 samples into the
  // tile.
  return static_cast<double>(tileId >> 10 & 0x3FF) * kTile + column * 64;
}
double yOf(uint32_t tileId, int row = 100) {
  return static_cast<double>(tileId & 0x3FF) * kTile + row * 64;
}

class ElevationDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    VXCallbackRegistry::instance().set(kTerrainTileForPositionDownloadedSlot, &onTerrainTile);
    // Every test can fetch the east tile as a plateau, 400 m at every sample, unless the test
    // scripts that path with another answer.
    service.putFile(served(kEast), bytesOf(fixture::pack(fixture::plateau())));
  }
  void TearDown() override {
    // Held answers are released first so the pending wait can end; the access is destroyed only
    // after that, and before the service stops.
    service.releaseHeld();
    if (access) {
      EXPECT_TRUE(eventually([&] {
        return !access->tileDownloader().isPending(fixture::tileName(533, 373), 255) &&
               !access->tileDownloader().isPending(fixture::tileName(532, 373), 255);
      }));
    }
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    VXCallbackRegistry::instance().clearAll();
    access.reset();
    service.stop();
  }

  static std::string bytesOf(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }
  // The served path of a tile; for example, kEast gives "v1/world/x0533y0373l1.hgt".
  static std::string served(uint32_t tileId) {
    return "v1/" + fixture::tileName(static_cast<int>(tileId >> 10 & 0x3FF),
                                     static_cast<int>(tileId & 0x3FF));
  }
  std::string dataFolder() const { return scratch / "data"; }
  std::string metaFolder(uint32_t version) const {
    return dataFolder() + "/v1/" + std::to_string(version) + "/meta/";
  }
  void start(uint32_t version) {
    // The version's meta folder must exist before the MapAccess is built, and the assert checks
    // that the access picked up that version.
    fs::create_directories(metaFolder(version));
    VXInitParameters parameters;
    parameters.dataPaths[0] = dataFolder();
    parameters.mapServerUrl = service.mapServerUrl();
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    ASSERT_EQ(access->currentVersion(), version);
  }
  ElevationManager& elevation() { return access->elevationManager(); }
  std::size_t gets(uint32_t tileId) const { return service.hits(served(tileId), "GET"); }
  // Looked up by file name, because that is how the downloader keys its pending list.
  bool pending(uint32_t tileId) {
    return access->tileDownloader().isPending(
        fixture::tileName(static_cast<int>(tileId >> 10 & 0x3FF), static_cast<int>(tileId & 0x3FF)),
        255);
  }

  standin::MapDataService service;
  ScratchFolder scratch;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
};

TEST_F(ElevationDownloadTest, AnOldVersionWithoutIndexHasNoDataAnywhere) {
  // 20130919 behaves differently from 20130920 in the tests below: with no index, every query
  // answers no data and nothing is downloaded.
  start(20130919);
  EXPECT_TRUE(elevation().isIndexUsable());
  EXPECT_TRUE(elevation().ensureIndex());
  EXPECT_EQ(elevation().getElevation(xOf(kEast), yOf(kEast), 1, kRenderer, true), 0.0f);
  EXPECT_EQ(elevation().getElevationRaw(xOf(kEast), yOf(kEast), 1, kRenderer, true), 0.0f);
  float height = -1.0f;
  uint32_t tileId = 0;
  EXPECT_EQ(elevation().getTerrainElevation(xOf(kEast), yOf(kEast), 1, true, height, tileId),
            ElevationManager::kTerrainNoData);
  EXPECT_EQ(tileId, kEast);
  EXPECT_TRUE(elevation().isTileAvailable(kEast));
  // True with nothing pending: there is nothing to wait for.
  EXPECT_TRUE(elevation().requestTile(kEast, kRenderer, 0));
  EXPECT_FALSE(pending(kEast));
  std::vector<uint32_t> listed;
  elevation().listTilesInBox(0, 0, (1 << 25) - 1, (1 << 25) - 1, 1, 1, listed);
  EXPECT_TRUE(listed.empty());
  // Gives any stray download time to reach the service before the hits are counted.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(service.hits("v1/world/*"), 0u);
}

TEST_F(ElevationDownloadTest, ANewVersionWithoutIndexDownloadsAMissingTileOnce) {
  // Held once, so the tile stays pending while it is queried.
  service.script(served(kEast), standin::MapDataScript().held(), 1);
  start(20130920);
  // Without an index this version cannot tell which tiles exist, so querying a tile downloads it.
  EXPECT_FALSE(elevation().isIndexUsable());
  EXPECT_FALSE(elevation().ensureIndex());
  // getElevation answers 0 while the tile is absent, while getElevationRaw below reports the
  // absence as kMissingHeight.
  EXPECT_EQ(elevation().getElevation(xOf(kEast), yOf(kEast), 1, kRenderer, true), 0.0f);
  ASSERT_TRUE(service.waitForHeld(1, 30s));
  EXPECT_TRUE(pending(kEast));
  EXPECT_EQ(elevation().getElevationRaw(xOf(kEast), yOf(kEast), 1, kRenderer, true),
            ElevationManager::kMissingHeight);
  // requestTile answers false while the transfer is still queued.
  EXPECT_FALSE(elevation().requestTile(kEast, kRenderer, 0)) << "queued";
  service.releaseHeld();
  ASSERT_TRUE(eventually([&] { return !pending(kEast); }));
  EXPECT_TRUE(fs::is_regular_file(elevation().folder() + fixture::tileName(533, 373)));
  // The plateau's single delta of 100 steps gives 4 * 100 = 400 m.
  EXPECT_FLOAT_EQ(elevation().getElevation(xOf(kEast), yOf(kEast), 1, kRenderer, true), 400.0f);
  EXPECT_EQ(gets(kEast), 1u);
  EXPECT_TRUE(reports().empty()) << "the height queries' downloads are not reported";
}

TEST_F(ElevationDownloadTest, TheTerrainQueryReportsArrivalAndFailureThroughSlot29) {
  // West answers 404, while east serves the plateau from SetUp.
  service.script(served(kWest), standin::MapDataScript::failure(404));
  start(20130920);
  float height = -1.0f;
  uint32_t tileId = 0;
  // With the download flag set, both queries request their tile and answer missing at once.
  EXPECT_EQ(elevation().getTerrainElevation(xOf(kEast), yOf(kEast), 1, true, height, tileId),
            ElevationManager::kTerrainMissing);
  EXPECT_EQ(tileId, kEast);
  EXPECT_EQ(elevation().getTerrainElevation(xOf(kWest), yOf(kWest), 1, true, height, tileId),
            ElevationManager::kTerrainMissing);
  EXPECT_EQ(tileId, kWest);
  // The two arrivals can come in either order, so each report is searched for.
  ASSERT_TRUE(eventually([] { return reports().size() == 2; }));
  const auto got = reports();
  EXPECT_NE(std::find(got.begin(), got.end(), std::pair{static_cast<int>(kEast), 1}), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), std::pair{static_cast<int>(kWest), 0}), got.end());
  EXPECT_EQ(elevation().getTerrainElevation(xOf(kEast), yOf(kEast), 1, true, height, tileId),
            ElevationManager::kTerrainReady);
  EXPECT_FLOAT_EQ(height, 400.0f);
  // A tile that is already ready is not fetched again.
  EXPECT_EQ(gets(kEast), 1u);
  // Without the download flag a missing tile is only reported missing.
  EXPECT_EQ(elevation().getTerrainElevation(xOf(kWest), yOf(kWest), 1, false, height, tileId),
            ElevationManager::kTerrainMissing);
  EXPECT_FALSE(pending(kWest));
  // Still one GET: without the flag, the missing tile is not asked for again.
  EXPECT_EQ(gets(kWest), 1u);
}

TEST_F(ElevationDownloadTest, TheLoadedIndexDecidesWhichTilesExist) {
  start(20130920);
  // Before the index file exists ensureIndex fails; once the file is written, asking again loads
  // it.
  EXPECT_FALSE(elevation().ensureIndex());
  // Set bits: Monaco's east square, two squares beside it and one far off.
  ASSERT_TRUE(fixture::writeIndex(metaFolder(20130920) + "elevations",
                                  {{533, 373}, {533, 374}, {534, 372}, {900, 10}}));
  EXPECT_TRUE(elevation().ensureIndex());
  EXPECT_TRUE(elevation().isIndexUsable());

  // A clear bit: no data, nothing to wait for, nothing requested.
  EXPECT_EQ(elevation().getElevationRaw(xOf(kWest), yOf(kWest), 1, kRenderer, true), 0.0f);
  // A clear bit means the tile does not exist, so it counts as available with nothing to fetch.
  EXPECT_TRUE(elevation().isTileAvailable(kWest));
  EXPECT_TRUE(elevation().requestTile(kWest, kRenderer, 0));
  EXPECT_FALSE(pending(kWest));

  // A set bit of a missing tile: requested once however often it is asked for.
  service.script(served(kEast), standin::MapDataScript().held(), 1);
  EXPECT_FALSE(elevation().isTileAvailable(kEast));
  EXPECT_FALSE(elevation().requestTile(kEast, kRenderer, 0));
  // The second ask comes while the first is held and starts no new transfer, leaving one GET
  // below.
  EXPECT_FALSE(elevation().requestTile(kEast, kRenderer, 0));
  ASSERT_TRUE(service.waitForHeld(1, 30s));
  service.releaseHeld();
  ASSERT_TRUE(eventually([&] { return !pending(kEast); }));
  EXPECT_EQ(gets(kEast), 1u);
  EXPECT_TRUE(elevation().isTileAvailable(kEast));
  // Once installed, the tile is available and a request has nothing left to do.
  EXPECT_TRUE(elevation().requestTile(kEast, kRenderer, 0));

  struct Box {
    int32_t x0, y0, x1, y1, firstLevel, lastLevel;
    std::vector<uint32_t> tiles;
  };
  // The first box spans x 532 to 534 and y 372 to 374 and meets three set bits, while (900, 10)
  // lies outside it. The third box's y of 373 * kTile - 1 lies in row 372, where x 532 and 533
  // have no bits. The fourth box's y of 374 * kTile falls in row 374 and finds (533, 374). Each
  // expected list runs by x, then y.
  const Box boxes[] = {
      {532 * kTile,
       372 * kTile,
       534 * kTile + 5,
       374 * kTile,
       1,
       1,
       {fixture::tileId(533, 373), fixture::tileId(533, 374), fixture::tileId(534, 372)}},
      {533 * kTile, 373 * kTile, 533 * kTile + 7, 373 * kTile + 9, 1, 1, {kEast}},
      // Edges included.
      {532 * kTile, 373 * kTile - 1, 533 * kTile, 373 * kTile - 1, 1, 1, {}},
      {532 * kTile, 374 * kTile, 533 * kTile, 374 * kTile, 1, 1, {fixture::tileId(533, 374)}},
      // Levels the index does not hold add nothing.
      {533 * kTile, 373 * kTile, 533 * kTile, 373 * kTile, 2, 8, {}},
      // The whole world, and beyond it.
      {-5,
       -5,
       1 << 30,
       1 << 30,
       1,
       1,
       {fixture::tileId(533, 373), fixture::tileId(533, 374), fixture::tileId(534, 372),
        fixture::tileId(900, 10)}},
  };
  for (const Box& box : boxes) {
    std::vector<uint32_t> listed;
    elevation().listTilesInBox(box.x0, box.y0, box.x1, box.y1, box.firstLevel, box.lastLevel,
                               listed);
    EXPECT_EQ(listed, box.tiles) << box.x0 << " " << box.y0;
  }
}

// A frame's shading samples one tile thousands of times: a tile found missing is neither looked
// for nor asked for again, until the downloader puts it in place.
TEST_F(ElevationDownloadTest, AMissingTileIsLookedForAndAskedForOnceUntilTheDownloaderInstallsIt) {
  service.script(served(kWest), standin::MapDataScript::failure(404));
  start(20130920);
  // Each frame samples 64 x 64 = 4096 points of the west tile, and every one must answer missing.
  const auto sampleFrame = [&] {
    for (int row = 0; row < 512; row += 8) {
      for (int column = 0; column < 512; column += 8) {
        EXPECT_EQ(
            elevation().getElevationRaw(xOf(kWest, column), yOf(kWest, row), 1, kRenderer, true),
            ElevationManager::kMissingHeight);
      }
    }
  };
  for (int frame = 0; frame < 3; ++frame) {
    sampleFrame();
    ASSERT_TRUE(eventually([&] { return !pending(kWest); }));
  }
  // One GET in all, across three frames of 4096 samples each.
  EXPECT_EQ(gets(kWest), 1u);

  // A file put in place behind the downloader's back is not seen: nobody looks again.
  ASSERT_TRUE(fixture::writeTile(elevation().folder(), 532, 373, fixture::plateau()));
  sampleFrame();
  // Still unavailable: the tile stays marked missing although its file now sits on disk.
  EXPECT_FALSE(elevation().isTileAvailable(kWest));

  // Asked for again, the downloader finds the file in place and installs it without a transfer.
  EXPECT_FALSE(elevation().requestTile(kWest, kRenderer, 0));
  ASSERT_TRUE(eventually([&] { return !pending(kWest); }));
  EXPECT_TRUE(elevation().isTileAvailable(kWest));
  EXPECT_FLOAT_EQ(elevation().getElevation(xOf(kWest), yOf(kWest), 1, kRenderer, true), 400.0f);
  EXPECT_EQ(gets(kWest), 1u);
}

// The host's need-online handler runs on the querying thread and may ask for a height itself.
ElevationManager* askedManager = nullptr;
// Counts the handler's runs; the test expects exactly one.
std::atomic<int> heightsAskedOffline{0};
void askForAHeightWhileNeedingOnline() {
  // Calls back into the manager while its own terrain query is still in progress; the test can
  // finish only if this does not block.
  askedManager->getElevation(xOf(kEast), yOf(kEast), 1, kRenderer, true);
  ++heightsAskedOffline;
}

TEST_F(ElevationDownloadTest, AHostAskingForAHeightFromTheNeedOnlineCallDoesNotDeadlock) {
  start(20130920);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  // A one-second delay, which the 1.1 s sleep below passes.
  access->tileDownloader().setNeedOnlineDelay(1);
  askedManager = &elevation();
  VXCallbackRegistry::instance().set(kNeedOnlineConnectionSlot, &askForAHeightWhileNeedingOnline);
  // The first refusal starts the delay; a request after it asks the host.
  EXPECT_EQ(elevation().getElevation(xOf(kEast), yOf(kEast), 1, kRenderer, true), 0.0f);
  std::this_thread::sleep_for(1100ms);
  float height = -1.0f;
  uint32_t tileId = 0;
  EXPECT_EQ(elevation().getTerrainElevation(xOf(kEast), yOf(kEast), 1, true, height, tileId),
            ElevationManager::kTerrainMissing);
  // Exactly one run: the handler's own getElevation does not set it off again.
  EXPECT_EQ(heightsAskedOffline.load(), 1);
  // Offline throughout, so the east tile is never fetched.
  EXPECT_EQ(gets(kEast), 0u);
}

}  // namespace
