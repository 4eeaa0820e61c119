// Map access over the compiled Monaco data (YPK_DATA_DIR): the tile fetch paths (a disk
// cache hit, a package hit with its cache copy, a download already queued), texts from
// one bucket or rotating over five, and the tree query results of a panning view.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/LoadSearchTrees.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kVersion = 20150413;
constexpr uint8_t kRenderer = 1;
// Spans the whole int32 range, so a query with it returns every item of the tree at the asked
// levels.
constexpr TileBox kWorld{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

// An unset YPK_DATA_DIR becomes an empty path, so the paths joined onto it are relative to the
// working directory.
fs::path monacoData() {
  const char* dataDir = std::getenv("YPK_DATA_DIR");
  return fs::path(dataDir != nullptr ? dataDir : "");
}

// A data folder holding the Monaco version: its meta files, and either its cache or its
// package.
struct MonacoFolder {
  enum class Tiles { kCache, kPackage };

  fs::path folder;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::vector<uint32_t> roadIds;

  // When the meta folder or the package file is missing it returns early with access left null,
  // which each benchmark checks before use; both must exist even for the cache layout.
  MonacoFolder(Tiles tiles, const std::string& serverUrl = {}) {
    const fs::path source = monacoData() / "maps/v1/20150413";
    const fs::path package = monacoData() / "packages/monaco/monaco.tsm";
    if (!fs::is_directory(source / "meta") || !fs::is_regular_file(package)) {
      return;
    }
    // The process id plus a counter shared by all instances give each folder its own name, so the
    // cache, package and queued instances never share files.
    static std::atomic<int> count{0};
    folder = fs::temp_directory_path() /
             ("ypk-map-access-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    const fs::path version = folder / "v1/20150413";
    fs::create_directories(version);
    fs::copy(source / "meta", version / "meta", fs::copy_options::recursive);
    // The cache layout copies every tile file; the package layout copies only the package, so
    // tiles have to come out of it.
    if (tiles == Tiles::kCache) {
      fs::copy(source / "cache", version / "cache", fs::copy_options::recursive);
    } else {
      fs::create_directories(version / "package");
      fs::copy_file(package, version / "package/monaco.tsm");
    }
    VXInitParameters parameters;
    parameters.dataPaths[0] = folder.string();
    parameters.mapServerUrl = serverUrl;
    access = std::make_unique<MapAccess>(parameters, 0, registry);
    access->getRoadsTree(0).query(kWorld, 1, 31, roadIds);
  }
  ~MonacoFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string cacheFile(uint32_t id) const {
    return (folder / "v1/20150413/cache" / (std::to_string(id) + ".rng")).string();
  }
};

MonacoFolder& cacheFolder() {
  // Heap-allocated and never deleted, so the destructor does not run at exit; the static
  // initialisation makes concurrent benchmark threads share one instance.
  static auto* folder = new MonacoFolder(MonacoFolder::Tiles::kCache);
  return *folder;
}

MonacoFolder& packageFolder() {
  static auto* folder = new MonacoFolder(MonacoFolder::Tiles::kPackage);
  return *folder;
}

void BM_RoadTileFromTheCache(benchmark::State& state) {
  MonacoFolder& monaco = cacheFolder();
  if (!monaco.access || monaco.roadIds.empty()) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  // Each thread starts at its own position and steps by one, so four threads walk the same list
  // offset by one.
  std::size_t next = static_cast<std::size_t>(state.thread_index());
  int64_t bytes = 0;
  for (auto _ : state) {
    const uint32_t id = monaco.roadIds[next++ % monaco.roadIds.size()];
    std::shared_ptr<RoadTile> tile = monaco.access->getRoadTile(0, id, kRenderer, 0);
    benchmark::DoNotOptimize(tile);
    bytes += static_cast<int64_t>(fs::file_size(monaco.cacheFile(id)));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RoadTileFromTheCache)->Threads(1)->Threads(4)->UseRealTime();

// Each call finds no cache copy (it is removed first, inside the timing), so the package
// answers and writes the copy again.
void BM_RoadTileFromAPackage(benchmark::State& state) {
  MonacoFolder& monaco = packageFolder();
  if (!monaco.access || monaco.roadIds.empty()) {
    state.SkipWithError("compiled Monaco data or package missing (set YPK_DATA_DIR)");
    return;
  }
  // Threads take ids of their own, so no thread removes another's copy mid-read.
  const auto threads = static_cast<std::size_t>(state.threads());
  std::size_t next = static_cast<std::size_t>(state.thread_index());
  int64_t bytes = 0;
  for (auto _ : state) {
    // With 4 threads, thread 1 takes positions 1, 5, 9, ... while the list lasts.
    const uint32_t id = monaco.roadIds[next % monaco.roadIds.size()];
    next += threads;
    ::unlink(monaco.cacheFile(id).c_str());
    std::shared_ptr<RoadTile> tile = monaco.access->getRoadTile(0, id, kRenderer, 0);
    if (!tile) {
      state.SkipWithError("the package did not answer");
      break;
    }
    std::error_code ignored;
    bytes += static_cast<int64_t>(fs::file_size(monaco.cacheFile(id), ignored));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RoadTileFromAPackage)->Threads(1)->Threads(4)->UseRealTime();

// The map data service holds every tile request, so each tile stays queued.
struct QueuedTiles {
  // Declared before monaco, so the service is built first and destroyed after the map access that
  // sends it requests.
  standin::MapDataService service;
  std::unique_ptr<MonacoFolder> monaco;

  QueuedTiles() {
    // Every request under a cache path gets a held 404, so the downloads stay pending.
    service.script("v1/*/cache/*", standin::MapDataScript::failure(404).held());
    service.start();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    monaco = std::make_unique<MonacoFolder>(MonacoFolder::Tiles::kPackage, service.mapServerUrl());
    if (!monaco->access) {
      return;
    }
    // A shape tile that no package or cache holds: every id past the package's.
    for (uint32_t id = 1000; id < 1016; ++id) {
      monaco->access->getShapeTile(0, id, kRenderer);
    }
    // Waits up to 30 seconds for 16 held requests so the timed loop starts with all ids queued;
    // the result is not checked.
    service.waitForHeld(16, std::chrono::seconds(30));
  }
};

void BM_ShapeTileAlreadyQueued(benchmark::State& state) {
  static auto* queued = new QueuedTiles();
  if (!queued->monaco->access) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  uint32_t id = 1000 + static_cast<uint32_t>(state.thread_index());
  for (auto _ : state) {
    std::shared_ptr<ShapeTile> tile = queued->monaco->access->getShapeTile(0, id, kRenderer);
    benchmark::DoNotOptimize(tile);
    // 1000 % 16 is 8, so 1000 + k steps to 1000 + (k + 9) % 16: 1000, 1009, 1002, 1011, ...; as 9
    // and 16 share no factor, all 16 queued ids come round.
    id = 1000 + (id + 1) % 16;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShapeTileAlreadyQueued)->Threads(1)->Threads(4)->UseRealTime();

// Text ids of the Monaco road tiles, grouped by bucket.
std::vector<std::vector<uint32_t>> textsByBucket(MonacoFolder& monaco) {
  // An ordered map, so the lists come out in ascending bucket order.
  std::map<uint32_t, std::vector<uint32_t>> buckets;
  for (const uint32_t id : monaco.roadIds) {
    const std::shared_ptr<RoadTile> tile = monaco.access->getRoadTile(0, id, kRenderer, 0);
    for (const RoadSegment& segment : tile ? tile->segments : std::vector<RoadSegment>()) {
      // Keeps only values with a nonzero bucket and a nonzero low 20-bit part: 0x00300005 goes to
      // bucket 3, while 0x00300000 and 0x00000005 are dropped.
      if ((segment.valueA >> 20) != 0 && (segment.valueA & 0xFFFFF) != 0) {
        buckets[segment.valueA >> 20].push_back(segment.valueA);
      }
    }
  }
  std::vector<std::vector<uint32_t>> lists;
  for (auto& [bucket, ids] : buckets) {
    lists.push_back(std::move(ids));
  }
  return lists;
}

// range(0): how many buckets the reads rotate over.
void BM_TextsFromTheCache(benchmark::State& state) {
  MonacoFolder& monaco = cacheFolder();
  if (!monaco.access) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  // Built once, so the Arg(1) and Arg(5) runs read the same lists.
  static const std::vector<std::vector<uint32_t>> buckets = textsByBucket(monaco);
  const auto rotation = static_cast<std::size_t>(state.range(0));
  // A bucket exists only after a push, so each list has at least one id and the modulo below never
  // divides by zero.
  if (buckets.size() < rotation) {
    state.SkipWithError("fewer text buckets than asked for");
    return;
  }
  char text[256];
  bool started = false;
  std::size_t n = 0;
  for (auto _ : state) {
    // Each read moves to the next bucket and the id index advances once per full rotation: with
    // rotation 5, n = 0 to 4 read id 0 of buckets 0 to 4, n = 5 to 9 read id 1.
    const std::vector<uint32_t>& ids = buckets[n % rotation];
    benchmark::DoNotOptimize(monaco.access->readTextBucket(0, ids[(n / rotation) % ids.size()],
                                                           kRenderer, text, sizeof(text), started));
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextsFromTheCache)->Arg(1)->Arg(5);

// A view of about zoom 15 panned across the extract, 1,000 frames.
void BM_SearchTreesOverAPan(benchmark::State& state) {
  MonacoFolder& monaco = cacheFolder();
  if (!monaco.access) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  // Frame f shifts the view by 12f units in x and 4f in y (12f / 3 is exact), so the last frame
  // lies 11,988 and 3,996 units from the first.
  const vec2<double> west = gpsToMercator(7.36, 43.74);
  constexpr int32_t kViewWidth = 2048;
  constexpr int32_t kViewHeight = 1536;
  constexpr int32_t kStep = 12;
  constexpr int kFrames = 1000;
  int64_t queries = 0;
  for (auto _ : state) {
    // Recreated each iteration and carried from frame to frame, so only the first frame of an
    // iteration starts without earlier results.
    std::vector<TileQueryResult> results(1);
    for (int frame = 0; frame < kFrames; ++frame) {
      MercatorBox view;
      view.minX = static_cast<int32_t>(west.x) + frame * kStep;
      view.minY = static_cast<int32_t>(west.y) + frame * kStep / 3;
      view.maxX = view.minX + kViewWidth;
      view.maxY = view.minY + kViewHeight;
      queries += loadSearchTrees(results, *monaco.access, 0, view, 5, 15, 15) ? 1 : 0;
    }
    benchmark::DoNotOptimize(results);
  }
  // Frames per second; a frame takes 10^6 / items_per_second microseconds.
  state.SetItemsProcessed(state.iterations() * kFrames);
  // The share of frames for which loadSearchTrees returned true: 250 of one iteration's 1,000
  // frames gives 0.25.
  state.counters["requery_share"] =
      static_cast<double>(queries) / (static_cast<double>(state.iterations()) * kFrames);
}
BENCHMARK(BM_SearchTreesOverAPan);

}  // namespace
