// The disk tile cache's bookkeeping: the first scan of a folder of 100,000 tile files, and
// recording written files against the limit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/MapVersionRegistry.h"
#include "shared/vxcc/data/TileCache.h"
#include "shared/vxcc/interface/state/VXInitParameters.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace {

// The version whose folders the registries create and whose cache paths are used.
constexpr uint32_t kVersion = 20150413;
constexpr int kFiles = 100000;

// Removes any earlier folder before filling the version's cache path with files 1.rng to
// 100000.rng of one zero byte each, so every scan sees exactly kFiles entries.
struct CacheFolder {
  std::string root = "/tmp/ypk-bench-tile-cache";
  MapVersionRegistry registry;
  CacheFolder() {
    std::filesystem::remove_all(root);
    VXInitParameters parameters;
    parameters.dataPaths[0] = root;
    registry.init("", parameters);
    registry.createVersionFolders(kVersion);
    const std::string cache = registry.getCachePath(kVersion);
    for (int id = 1; id <= kFiles; ++id) {
      // File names are the bare ids, so the scan sees ids 1 to 100,000.
      FILE* file = std::fopen((cache + std::to_string(id) + ".rng").c_str(), "wb");
      std::fputc(0, file);
      std::fclose(file);
    }
  }
  ~CacheFolder() { std::filesystem::remove_all(root); }
};

// The folder is static, so the 100,000 files are written only on the first run and removed when
// static objects are destroyed at exit. Each iteration builds a new TileCache so reload scans the
// folder from scratch.
void BM_ScanCacheFolder(benchmark::State& state) {
  static CacheFolder folder;
  for (auto _ : state) {
    TileCache cache(folder.registry, [] { return std::vector<uint32_t>{kVersion}; });
    cache.reload();
    benchmark::DoNotOptimize(cache.getSize());
  }
  state.counters["files"] = kFiles;
}
// Iterations(3) fixes the run at three full scans instead of letting the library pick a count.
BENCHMARK(BM_ScanCacheFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddEntryWithLimit(benchmark::State& state) {
  MapVersionRegistry registry;
  // The registry is not initialised and the version list is empty, so the entries come only from
  // addEntry.
  TileCache cache(registry, [] { return std::vector<uint32_t>{}; });
  cache.setLimit(TileCache::kMinimumLimit);
  // 100,000 entries of 100 bytes stay under the limit; then every add reaches the list's end.
  for (uint32_t id = 1; id <= kFiles; ++id) {
    // The key is the id shifted left two bits with the low bit set, for example id 3 becomes 13.
    cache.addEntry(kVersion, id << 2 | 1, 100);
  }
  // The timed adds start after the prefilled ids, so each one adds a new key.
  uint32_t next = kFiles + 1;
  for (auto _ : state) {
    cache.addEntry(kVersion, next++ << 2 | 1, 100);
  }
  // Reports how many entries remain after every add.
  state.counters["entries"] = static_cast<double>(cache.entries().size());
}
BENCHMARK(BM_AddEntryWithLimit)->Unit(benchmark::kMicrosecond);

// 64 stored (LZMA) road tiles read and decoded through the cache, from 1 and 4 threads.
struct StoredTiles {
  std::string root = "/tmp/ypk-bench-stored-tiles";
  MapVersionRegistry registry;
  // Writes 64 road tiles in their stored LZMA form into the version's cache path as 1.rng to
  // 64.rng, each built with its own id as the second argument.
  StoredTiles() {
    std::filesystem::remove_all(root);
    VXInitParameters parameters;
    parameters.dataPaths[0] = root;
    registry.init("", parameters);
    registry.createVersionFolders(kVersion);
    for (uint32_t id = 1; id <= 64; ++id) {
      const std::string stored =
          mapc::storedTileBytes(mapc::writeRoadTile(syntheticRoadTile(300, id)), true);
      FILE* file =
          std::fopen((registry.getCachePath(kVersion) + std::to_string(id) + ".rng").c_str(), "wb");
      std::fwrite(stored.data(), 1, stored.size(), file);
      std::fclose(file);
    }
  }
  ~StoredTiles() { std::filesystem::remove_all(root); }
};

// Function-local statics are initialised once, and thread-safely, so all threads share one folder
// and one cache. Only thread 0 calls reload.
void BM_TileCacheGetTile(benchmark::State& state) {
  static StoredTiles tiles;
  static TileCache cache(tiles.registry, [] { return std::vector<uint32_t>{kVersion}; });
  if (state.thread_index() == 0) {
    cache.reload();
  }
  // Each thread starts at its own offset and walks ids 1 to 64 in a cycle. With four threads the
  // first ids are 1 to 4. next = 63 gives id 64, and next = 64 wraps to id 1.
  uint32_t next = static_cast<uint32_t>(state.thread_index());
  for (auto _ : state) {
    const uint32_t id = 1 + next++ % 64;
    benchmark::DoNotOptimize(cache.getTile(kVersion, id << 2 | 1, 0x19F));
  }
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// UseRealTime reports wall time, which is what the threaded runs need to compare.
BENCHMARK(BM_TileCacheGetTile)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
