// Map access over a fresh data folder, fed by the stand-in map data service serving the
// compiled Monaco service tree: meta files, tiles and text buckets arrive on demand.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/downloads/TrafficDictionaryRequest.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The compiled Monaco version present both in the service tree and in the compiled data folder.
constexpr uint32_t kVersion = 20150413;
// kRenderer is a bit in a component mask, since one test ORs it with kRouter.
constexpr uint8_t kRenderer = 1;
// The longest any test waits for the service to see or hold a request.
constexpr auto kWait = 30s;
// "v1/20150413/", the prefix of every local and served path in these tests.
const std::string kVersionPath = "v1/" + std::to_string(kVersion) + "/";

// Taken from YPK_DATA_DIR. When the variable is unset the path is empty, so SetUp's directory
// check fails with its hint.
fs::path dataDir() {
  const char* dir = std::getenv("YPK_DATA_DIR");
  return dir == nullptr ? fs::path() : fs::path(dir);
}
// The compiled version folder, the reference that downloaded files are compared against.
fs::path compiledVersion() {
  return dataDir() / "maps" / kVersionPath;
}

// One report from the tile-downloaded callback. The callback is a plain function pointer, so
// reports live in globals guarded by reportsMutex. They are never cleared, so they collect across
// tests in one process.
struct TileReport {
  int kind;
  int id;
  int version;
};
std::mutex reportsMutex;
std::vector<TileReport> tileReports;
void onTileDownloaded(int kind, int id, int version) {
  std::lock_guard lock(reportsMutex);
  tileReports.push_back({kind, id, version});
}
std::atomic<int> metadataReports{0};
std::atomic<int> metadataVersion{0};
// Stores the version before raising the count, so a reader that sees the new count also finds the
// version.
void onMetadataReady(int version) {
  metadataVersion.store(version);
  metadataReports.fetch_add(1);
}

// True once a report matches the kind, the id and kVersion. The tests use kind 2 for road tiles
// and kind 4 for shape tiles.
bool tileReported(int kind, uint32_t id) {
  std::lock_guard lock(reportsMutex);
  for (const TileReport& report : tileReports) {
    if (report.kind == kind && report.id == static_cast<int>(id) &&
        report.version == static_cast<int>(kVersion)) {
      return true;
    }
  }
  return false;
}

// Rounds to the nearest Mercator unit rather than truncating.
std::pair<int32_t, int32_t> mercator(double lon, double lat) {
  const vec2<double> p = gpsToMercator(lon, lat);
  return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}

class MapAccessServiceTest : public ::testing::Test {
 protected:
  // Needs the service tree prepared beforehand. It goes online, adds uid=device-7 to every
  // request's query, and registers both callbacks before any MapAccess exists.
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(dataDir() / "mapservice" / "v1")) << "run monaco_maps first";
    service.start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    ServerSettings::setRequestParameters({{"uid", "device-7"}});
    VXCallbackRegistry::instance().set(kTileDownloadedSlot,
                                       static_cast<VXTileDownloadedCallback>(&onTileDownloaded));
    VXCallbackRegistry::instance().set(kMetadataIsReadySlot, &onMetadataReady);
  }
  // Goes offline before stopping the service.
  void TearDown() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    service.stop();
  }

  fs::path localVersion() const { return fs::path(scratch.path()) / kVersionPath; }
  // The compiled meta folder in the data folder, except the files named.
  void installMeta(const std::vector<std::string>& except = {}) {
    fs::create_directories(localVersion() / "meta");
    for (const auto& entry : fs::directory_iterator(compiledVersion() / "meta")) {
      const std::string name = entry.path().filename().string();
      if (std::find(except.begin(), except.end(), name) == except.end()) {
        fs::copy_file(entry.path(), localVersion() / "meta" / name);
      }
    }
  }
  // MapAccess is built here, not in SetUp, so each test can prepare files and service scripts
  // before the data folder is scanned.
  void start() {
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch.path();
    parameters.mapServerUrl = service.mapServerUrl();
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
  }
  // Counts GET requests for a path below the version folder.
  std::size_t gets(const std::string& relative) const {
    return service.hits(kVersionPath + relative, "GET");
  }
  // The id of the first tile of the tree at a point, levels 1 to 5.
  static uint32_t tileAt(const TileIndexTree& tree, double lon, double lat) {
    const auto [x, y] = mercator(lon, lat);
    std::vector<uint32_t> ids;
    tree.query({x, y, x, y}, 1, 5, ids);
    return ids.empty() ? 0 : ids.front();
  }

  standin::MapDataService service{dataDir() / "mapservice"};
  ScratchFolder scratch;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
};

// Starting from an empty data folder, the meta files, a road tile, a shape tile and a text bucket
// are each fetched once, when first needed. Every request carries the uid parameter, and each
// installed file must match its compiled counterpart.
TEST_F(MapAccessServiceTest, MetaFilesThenTilesAndTextsArriveFromTheService) {
  start();
  ASSERT_EQ(access->slotCount(), 0);
  ASSERT_TRUE(access->downloadMapVersionList());
  ASSERT_FALSE(access->mapVersionList().empty());
  EXPECT_EQ(access->mapVersionList().front().version, kVersion);

  access->tileDownloader().downloadVersionMetadata(kVersion);
  ASSERT_TRUE(
      eventually([&] { return access->tileDownloader().getMetadataStatus(kVersion) == 1; }));
  ASSERT_TRUE(eventually([] { return metadataReports.load() == 1; }));
  EXPECT_EQ(metadataVersion.load(), static_cast<int>(kVersion));
  for (const char* name :
       {"roads", "shapes", "pois", "attributes", "elevations", "bikeAttributes"}) {
    EXPECT_EQ(gets(std::string("meta/") + name + ".gz"), 1u) << name;
  }
  EXPECT_EQ(gets("meta/version.txt"), 1u);
  for (const standin::RecordedRequest& request : service.requests()) {
    EXPECT_NE(request.query.find("uid=device-7"), std::string::npos) << request.path;
  }
  for (const auto& entry : fs::directory_iterator(compiledVersion() / "meta")) {
    EXPECT_EQ(readWholeFile((localVersion() / "meta" / entry.path().filename()).string()),
              readWholeFile(entry.path().string()))
        << entry.path().filename();
  }

  // The new version folder becomes the current version with the next reload.
  access->reloadMapVersions();
  ASSERT_EQ(access->currentVersion(), kVersion);
  ASSERT_TRUE(access->hasSearchTrees(0));

  const uint32_t road = tileAt(access->getRoadsTree(0), 7.4197, 43.7311);
  ASSERT_NE(road, 0u);
  const uint64_t cacheBefore = access->tileCache().getSize();
  EXPECT_EQ(access->getRoadTile(0, road, kRenderer, 0), nullptr);
  EXPECT_EQ(access->getRoadTile(0, road, kRenderer, 0), nullptr);
  ASSERT_TRUE(eventually([&] { return tileReported(2, road); }));
  EXPECT_EQ(gets("cache/" + std::to_string(road) + ".rng"), 1u);
  const std::shared_ptr<RoadTile> tile = access->getRoadTile(0, road, kRenderer, 0);
  ASSERT_NE(tile, nullptr);
  MemoryStream body(0);
  ASSERT_TRUE(readStoredTileFile(
      (compiledVersion() / "cache" / (std::to_string(road) + ".rng")).string(), body));
  const std::string raw(reinterpret_cast<const char*>(body.start()), body.size());
  RoadTile local;
  ASSERT_TRUE(local.decode(body, static_cast<int32_t>(road), 0));
  EXPECT_EQ(tile->elements.size(), local.elements.size());
  EXPECT_EQ(tile->segments.size(), local.segments.size());
  EXPECT_EQ(tile->points.size(), local.points.size());
  const fs::path cached = localVersion() / "cache" / (std::to_string(road) + ".rng");
  // The installed file is a zero byte followed by the stored body, and the tile cache grows by
  // exactly its size.
  EXPECT_EQ(readWholeFile(cached.string()), std::string(1, '\0') + raw);
  EXPECT_EQ(access->tileCache().getSize(), cacheBefore + fs::file_size(cached));

  // A shape tile served as bare LZMA installs the same way.
  const uint32_t shape = tileAt(access->getShapesTree(0), 7.4197, 43.7311);
  ASSERT_NE(shape, 0u);
  EXPECT_EQ(access->getShapeTile(0, shape, kRenderer), nullptr);
  ASSERT_TRUE(eventually([&] { return tileReported(4, shape); }));
  EXPECT_NE(access->getShapeTile(0, shape, kRenderer), nullptr);

  // A street's name: the bucket is fetched on the first read.
  const auto [x, y] = mercator(7.4197, 43.7311);
  uint32_t segment = 0;
  float distance = 0;
  ASSERT_TRUE(tile->findNearestSegment(x, y, segment, distance, access->getAttributes(0)));
  // The segment's valueA is the text id. Its bits above 20 name the bucket file.
  const uint32_t textId = tile->segments[segment].valueA;
  const std::string bucket = std::to_string(textId >> 20) + ".tstext";
  char name[256];
  bool started = false;
  // The first read fails and sets started. Once the bucket is installed, a read succeeds and
  // clears started.
  EXPECT_FALSE(access->readTextBucket(0, textId, kRenderer, name, sizeof(name), started));
  EXPECT_TRUE(started);
  ASSERT_TRUE(service.waitForHits(kVersionPath + "cache/" + bucket, 1, kWait, "GET"));
  ASSERT_TRUE(eventually(
      [&] { return access->readTextBucket(0, textId, kRenderer, name, sizeof(name), started); }));
  EXPECT_FALSE(started);
  EXPECT_GT(std::strlen(name), 0u);
  EXPECT_EQ(gets("cache/" + bucket), 1u);
  EXPECT_EQ(readWholeFile((localVersion() / "cache" / bucket).string()),
            readWholeFile((compiledVersion() / "cache" / bucket).string()));
}

// The served tile begins with flag byte 0, and the installed file must equal it byte for byte.
TEST_F(MapAccessServiceTest, ARoadTileServedRawInstallsLikeACompressedOne) {
  installMeta();
  start();
  ASSERT_EQ(access->currentVersion(), kVersion);
  // The service tree holds road tile 2 with flag 0 and its raw body.
  const std::string served =
      readWholeFile((dataDir() / "mapservice" / kVersionPath / "cache" / "2.rng").string());
  ASSERT_FALSE(served.empty());
  ASSERT_EQ(served[0], '\0');
  EXPECT_EQ(access->getRoadTile(0, 2, kRenderer, 0), nullptr);
  ASSERT_TRUE(eventually([&] { return tileReported(2, 2); }));
  EXPECT_NE(access->getRoadTile(0, 2, kRenderer, 0), nullptr);
  EXPECT_EQ(readWholeFile((localVersion() / "cache" / "2.rng").string()), served);
}

TEST_F(MapAccessServiceTest, ABucketStillQueuedIsNotRequestedAgain) {
  installMeta();
  // Holds a 404 for bucket 5, so its download stays queued.
  service.script(kVersionPath + "cache/5.tstext", standin::MapDataScript::failure(404).held());
  start();
  char text[32];
  bool started = false;
  // Bucket 5, entry 7, since the bucket is taken from the bits above 20.
  const uint32_t textId = 5u << 20 | 7;
  EXPECT_FALSE(access->readTextBucket(0, textId, kRenderer, text, sizeof(text), started));
  EXPECT_TRUE(started);
  ASSERT_TRUE(service.waitForHeld(1, kWait));
  started = false;
  EXPECT_FALSE(access->readTextBucket(0, textId, kRenderer, text, sizeof(text), started));
  EXPECT_TRUE(started);
  std::string out;
  EXPECT_FALSE(access->isTextBucketReady(0, textId, kRenderer, out));
  EXPECT_EQ(gets("cache/5.tstext"), 1u);
  service.releaseHeld();
  // The downloader outlives no answer: the failed transfer leaves the queue first.
  ASSERT_TRUE(eventually([&] { return !access->isTextBucketPending(kVersion, 5, 255); }));
}

TEST_F(MapAccessServiceTest, WithdrawnComponentsLeaveTheQueuedTiles) {
  installMeta();
  // Holds a 404 for every cache request, so both tile downloads stay queued.
  service.script(kVersionPath + "cache/*", standin::MapDataScript::failure(404).held());
  start();
  constexpr uint8_t kRouter = 4;
  EXPECT_EQ(access->getShapeTile(0, 7, kRenderer | kRouter), nullptr);
  EXPECT_EQ(access->getPOITile(0, 7, kRenderer, 0), nullptr);
  ASSERT_TRUE(service.waitForHeld(2, kWait));
  TileDownloader& downloader = access->tileDownloader();
  // 7 << 2 | 2 is 30, the shape tile's key. The key left for the POI request is 7 << 2, which is
  // 28.
  const uint32_t shapeKey = 7 << 2 | 2;
  // Slot 0 of the first entry names the version.
  access->cancelTileDownloads(2, {7 << 3}, kRenderer);
  EXPECT_FALSE(isTileDownloadQueued(downloader, kVersion, shapeKey, kRenderer));
  EXPECT_TRUE(isTileDownloadQueued(downloader, kVersion, shapeKey, kRouter));
  access->releaseDownloads(kRouter);
  EXPECT_FALSE(isTileDownloadQueued(downloader, kVersion, shapeKey, kRouter));
  EXPECT_TRUE(isTileDownloadQueued(downloader, kVersion, 7 << 2, kRenderer));
  service.releaseHeld();
  ASSERT_TRUE(eventually([&] {
    return !isTileDownloadQueued(downloader, kVersion, 7 << 2, 255) &&
           !isTileDownloadQueued(downloader, kVersion, shapeKey, 255);
  }));
}

TEST_F(MapAccessServiceTest, WithoutAttributesARoadTileAsksForTheMetaFilesNotTheTile) {
  // With the attributes meta file missing, the road tile request fetches that file instead and
  // never asks for the tile.
  installMeta({"attributes"});
  start();
  ASSERT_EQ(access->currentVersion(), kVersion);
  EXPECT_EQ(access->getRoadTile(0, 1, kRenderer, 0), nullptr);
  ASSERT_TRUE(service.waitForHits(kVersionPath + "meta/attributes.gz", 1, kWait, "GET"));
  ASSERT_TRUE(eventually([&] { return access->getAttributes(0).count > 0; }));
  EXPECT_EQ(gets("cache/1.rng"), 0u);
}

TEST_F(MapAccessServiceTest, AnEmptyLocalRoadsTreeIsDeletedAndFetchedAgain) {
  installMeta({"roads"});
  // An empty roads file must count as missing. The answer is held so the test can see the empty
  // tree before the fetched one arrives.
  writeWholeFile((localVersion() / "meta" / "roads").string(), "");
  // The answer waits until the empty tree has been seen: the fetch may start with the load.
  service.script(kVersionPath + "meta/roads.gz", standin::MapDataScript().held(), 1);
  start();
  EXPECT_TRUE(access->getRoadsTree(0).isEmpty());
  ASSERT_TRUE(service.waitForHeld(1, kWait));
  EXPECT_TRUE(access->getRoadsTree(0).isEmpty());
  service.releaseHeld();
  ASSERT_TRUE(eventually([&] { return !access->getRoadsTree(0).isEmpty(); }));
  EXPECT_EQ(readWholeFile((localVersion() / "meta" / "roads").string()),
            readWholeFile((compiledVersion() / "meta" / "roads").string()));
  EXPECT_EQ(gets("meta/roads.gz"), 1u);
}

TEST_F(MapAccessServiceTest, TrafficDictionaryOfATileIsQueuedOnceInTheCurrentVersion) {
  installMeta();
  const std::string file = kVersionPath + "trafficdictionary/csegExp812FC3.bin";
  // A second request made while the first is held must not queue again. Only one GET reaches the
  // service, and its query is exactly the uid parameter.
  service.script(file, standin::MapDataScript::failure(404).held(), 1);
  start();
  ASSERT_EQ(access->currentVersion(), kVersion);
  access->requestTrafficDictionaryTile({1, 812});
  ASSERT_TRUE(service.waitForHeld(1, kWait));
  access->requestTrafficDictionaryTile({1, 812});
  service.releaseHeld();
  ASSERT_TRUE(eventually([&] {
    return !isTrafficDictionaryTilePending(access->tileDownloader(), kVersion, 812 * 4, 3, 255);
  }));
  EXPECT_EQ(service.hits(file, "GET"), 1u);
  for (const standin::RecordedRequest& request : service.requests()) {
    if (request.path.ends_with("csegExp812FC3.bin")) {
      EXPECT_EQ(request.query, "uid=device-7");
    }
  }
}

}  // namespace
