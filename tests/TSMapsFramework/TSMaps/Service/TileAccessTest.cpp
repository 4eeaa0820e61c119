// Single tiles, tiles in a box and the tile cache through the kit, over a local copy of
// the compiled Monaco version that fetches missing tiles from the map data stand-in.
// Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records each tile report under a mutex, since the test reads the reports while callbacks may
// arrive; `responds` sets what respondsToDidRecieveTileWithID answers.
class RecordingTileDelegate : public TSTileAccesssServiceDelegate {
 public:
  explicit RecordingTileDelegate(bool responds) : responds_(responds) {}

  bool respondsToDidRecieveTileWithID() const override { return responds_; }
  void tileAccessServiceDidRecieveTileWithID(TSTileAccessService& service, int tileId, int type,
                                             int version) override {
    std::lock_guard lock(mutex);
    // Notes whether the call came on the main thread.
    reports.push_back({&service, tileId, type, version, platform::MainLoop::isMainThread()});
  }

  struct Report {
    TSTileAccessService* service;
    int tileId, type, version;
    bool onMainThread;
  };
  std::size_t count() {
    std::lock_guard lock(mutex);
    return reports.size();
  }

  std::mutex mutex;
  std::vector<Report> reports;

 private:
  const bool responds_;
};

class TileAccessTest : public KitServiceFixture {
 protected:
  static constexpr int kMissingTile = 3;

  void SetUp() override {
    KitServiceFixture::SetUp();
    // The local version is added and the tile file removed before start-up, so the cache size
    // measured at start never counted tile 3.
    addLocalMonacoVersion();
    // Missing from the start, so the cache's size never counted it.
    fs::remove(roadTile(kMissingTile));
    ASSERT_TRUE(startAndWaitUntilInitialised());
    tiles = TSMapsService::sharedInstance().tileAccessService();
    cache = TSMapsService::sharedInstance().tilesCacheManager();
  }
  void TearDown() override {
    if (tiles != nullptr) {
      // The delegates are test-local objects, so they are detached before the fixture tears down.
      tiles->setDelegate(nullptr);
    }
    KitServiceFixture::TearDown();
  }

  fs::path roadTile(int id) const {
    return localVersionFolder() / "cache" / (std::to_string(id) + ".rng");
  }

  // Removes the road tile's cache file and asks for it, which downloads it.
  std::string fetchAgain(int id) {
    fs::remove(roadTile(id));
    const std::string path = tiles->tilePathForTileWithID(id, 2, 7);
    EXPECT_TRUE(pumpUntil([&] { return fs::exists(roadTile(id)); })) << id;
    return path;
  }

  std::shared_ptr<TSTileAccessService> tiles;
  std::shared_ptr<TSTilesCacheManager> cache;
};

TEST_F(TileAccessTest, ADownloadedTileIsReportedOnceOnTheMainThread) {
  RecordingTileDelegate delegate(true);
  tiles->setDelegate(&delegate);
  const uint64_t sizeBefore = cache->cacheSize();
  std::vector<uint8_t> bytes{1, 2, 3};
  // The path comes back before the tile exists, and the buffer is left as it was because there are
  // no cached bytes yet.
  const std::string path = tiles->tilePathForTileWithID(3, 2, 7, &bytes);
  EXPECT_EQ(path, roadTile(3).string());
  EXPECT_TRUE(path.ends_with("v1/20150413/cache/3.rng"));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  // The report arrives after the download; the extra 300 ms run shows no second report follows.
  ASSERT_TRUE(pumpUntil([&] { return delegate.count() == 1; }));
  platform::MainLoop::runFor(300ms);
  ASSERT_EQ(delegate.count(), 1u);
  const auto report = delegate.reports[0];
  EXPECT_EQ(report.service, tiles.get());
  EXPECT_EQ(report.tileId, 3);
  EXPECT_EQ(report.type, 2);
  // The reported version is the local version's 20150413, not the 7 passed in the request.
  EXPECT_EQ(report.version, 20150413);
  EXPECT_TRUE(report.onMainThread);
  EXPECT_NE(kitLog().find("] Sending received tile callback with ID:3\n"), std::string::npos);
  // The cache grows by exactly the downloaded file's size.
  EXPECT_EQ(cache->cacheSize(), sizeBefore + fs::file_size(roadTile(3)));

  // A cached tile gives its bytes with its path.
  const std::string again = tiles->tilePathForTileWithID(3, 2, 1, &bytes);
  EXPECT_EQ(again, path);
  EXPECT_GT(bytes.size(), 3u);

  tiles->setDelegate(nullptr);
  // With no delegate, the download of tile 4 produces no report.
  fetchAgain(4);
  RecordingTileDelegate deaf(false);
  tiles->setDelegate(&deaf);
  // A delegate that answers false to respondsTo gets no call for tile 5, and no callback is
  // logged.
  fetchAgain(5);
  platform::MainLoop::runFor(300ms);
  EXPECT_EQ(delegate.count(), 1u);
  EXPECT_EQ(deaf.count(), 0u);
  const std::string log = kitLog();
  EXPECT_EQ(log.find("Sending received tile callback with ID:4"), std::string::npos);
  EXPECT_EQ(log.find("Sending received tile callback with ID:5"), std::string::npos);
}

TEST_F(TileAccessTest, TilesInABoxAreTheEnginesTilesOfTheConvertedBox) {
  const auto box = TSBoundingBox::boundingBoxWithTopLeftCoordinate({43.77, 7.349}, {43.71, 7.491});
  const std::vector<std::string> paths = tiles->tilePathsForTilesWithType(4, 0, *box);
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  // VX_GPSToMercator takes longitude before latitude; the box's top-left and bottom-right corners
  // are converted this way.
  VX_GPSToMercator(7.349, 43.77, &x0, &y0);
  VX_GPSToMercator(7.491, 43.71, &x1, &y1);
  std::vector<std::string> direct;
  // The engine is given the Mercator corners truncated to int, and the kit's result must match
  // this list exactly.
  VX_GetTilesInBoundingBox(4, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                           static_cast<int>(y1), direct, 0, 0, 0);
  EXPECT_FALSE(paths.empty());
  EXPECT_EQ(paths, direct);
  for (const std::string& path : paths) {
    // Type 4 tiles are ".sng" files.
    EXPECT_TRUE(path.ends_with(".sng")) << path;
  }
}

TEST_F(TileAccessTest, CacheLimitsAndRemovingTheMapData) {
  TileCache& engineCache = VXEngineState::instance().mapAccess->tileCache();
  const uint64_t limit = engineCache.getLimit();
  // setCacheLimit only changes the stored value read by cacheLimit; it does not touch the engine's
  // limit.
  cache->setCacheLimit(123456);
  // 5 MiB is logged as 5242880 but, like 600 MiB below, leaves the engine's limit unchanged.
  cache->setCachelimit(5 * 1024 * 1024);
  EXPECT_EQ(engineCache.getLimit(), limit);
  cache->setCachelimit(600 * 1024 * 1024);
  EXPECT_EQ(engineCache.getLimit(), limit);
  EXPECT_EQ(cache->cacheLimit(), 123456u);
  // 20 MiB reaches the engine, while cacheLimit still reads 123456.
  cache->setCachelimit(20 * 1024 * 1024);
  EXPECT_EQ(engineCache.getLimit(), 20u * 1024 * 1024);
  EXPECT_EQ(cache->cacheLimit(), 123456u);
  EXPECT_NE(kitLog().find("] Cache limit set to 5242880\n"), std::string::npos);

  // A path that does not exist is reported as a failure.
  EXPECT_FALSE(cache->deleteAllMapsDataWithCachesPath((bundle.root() / "missing").string()));
  const fs::path outside = bundle.root() / "outside";
  KitBundleFixture::writeFile(outside / "keep.txt", "keep");
  const fs::path folder = bundle.root() / "doomed";
  KitBundleFixture::writeFile(folder / "v1" / "file", "x");
  // The link inside the deleted folder points outside it; the deletion removes the link and leaves
  // the target's file in place.
  fs::create_directory_symlink(outside, folder / "link");
  EXPECT_TRUE(cache->deleteAllMapsDataWithCachesPath(folder.string()));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(readFile(outside / "keep.txt"), "keep");
  EXPECT_NE(kitLog().find("] Delete all cache data from path:" + folder.string() + "\n"),
            std::string::npos);

  cache->deleteAllCache();
  // After deleting all cache the measured size is zero.
  EXPECT_EQ(cache->cacheSize(), 0u);
}

}  // namespace
