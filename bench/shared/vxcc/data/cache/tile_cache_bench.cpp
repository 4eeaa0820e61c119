// The disk tile cache's bookkeeping: the first scan of a folder of 100,000 tile files, and
// recording written files against the limit, with the memory the entry list takes. Reads
// through the cache: synthetic road tiles, and every tile of the compiled Monaco version.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/shared/vxcc/data/MonacoData.h"
#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace {

constexpr uint32_t kVersion = 20150413;
constexpr int kFiles = 100000;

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
      FILE* file = std::fopen((cache + std::to_string(id) + ".rng").c_str(), "wb");
      std::fputc(0, file);
      std::fclose(file);
    }
  }
  ~CacheFolder() { std::filesystem::remove_all(root); }
};

// Heap bytes in use, to show what the cache's entry list holds.
size_t heapBytesInUse() {
  return mallinfo2().uordblks;
}

void BM_ScanCacheFolder(benchmark::State& state) {
  static CacheFolder folder;
  size_t listBytes = 0;
  for (auto _ : state) {
    const size_t before = heapBytesInUse();
    TileCache cache(folder.registry, [] { return std::vector<uint32_t>{kVersion}; });
    cache.reload();
    listBytes = heapBytesInUse() - before;
    benchmark::DoNotOptimize(cache.getSize());
  }
  state.counters["files"] = kFiles;
  state.counters["list_bytes"] = static_cast<double>(listBytes);
  state.counters["bytes/entry"] = static_cast<double>(listBytes) / kFiles;
}
BENCHMARK(BM_ScanCacheFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddEntryWithLimit(benchmark::State& state) {
  MapVersionRegistry registry;
  const size_t before = heapBytesInUse();
  TileCache cache(registry, [] { return std::vector<uint32_t>{}; });
  cache.setLimit(TileCache::kMinimumLimit);
  // 100,000 entries of 100 bytes stay under the limit; then every add reaches the list's end.
  for (uint32_t id = 1; id <= kFiles; ++id) {
    cache.addEntry(kVersion, id << 2 | 1, 100);
  }
  const size_t listBytes = heapBytesInUse() - before;
  uint32_t next = kFiles + 1;
  for (auto _ : state) {
    cache.addEntry(kVersion, next++ << 2 | 1, 100);
  }
  state.counters["entries"] = static_cast<double>(cache.entries().size());
  state.counters["list_bytes"] = static_cast<double>(listBytes);
  state.counters["bytes/entry"] = static_cast<double>(listBytes) / kFiles;
}
BENCHMARK(BM_AddEntryWithLimit)->Unit(benchmark::kMicrosecond);

// 64 stored (LZMA) road tiles read and decoded through the cache, from 1 and 4 threads.
struct StoredTiles {
  std::string root = "/tmp/ypk-bench-stored-tiles";
  MapVersionRegistry registry;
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

void BM_TileCacheGetTile(benchmark::State& state) {
  static StoredTiles tiles;
  static TileCache cache(tiles.registry, [] { return std::vector<uint32_t>{kVersion}; });
  if (state.thread_index() == 0) {
    cache.reload();
  }
  uint32_t next = static_cast<uint32_t>(state.thread_index());
  for (auto _ : state) {
    const uint32_t id = 1 + next++ % 64;
    benchmark::DoNotOptimize(cache.getTile(kVersion, id << 2 | 1, 0x19F));
  }
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileCacheGetTile)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A data folder holding a copy of the Monaco version, so the cache's access times and
// limit never touch the build's data.
struct MonacoCacheFolder {
  std::filesystem::path root;
  MapVersionRegistry registry;
  std::vector<uint32_t> keys;
  double lzmaSecondsPerTile = 0;

  MonacoCacheFolder() {
    MonacoData& monaco = monacoData();
    if (!monaco.loaded()) {
      return;
    }
    root = std::filesystem::temp_directory_path() /
           ("ypk-bench-monaco-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    VXInitParameters parameters;
    parameters.dataPaths[0] = root.string();
    registry.init("", parameters);
    registry.createVersionFolders(kMonacoVersion);
    std::filesystem::copy(monaco.versionFolder / "cache", registry.getCachePath(kMonacoVersion),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    for (uint32_t kind = 0; kind < 3; ++kind) {
      for (const MonacoTile& tile : monaco.tiles[kind]) {
        keys.push_back(tile.id << 2 | kind);
      }
    }
    lzmaSecondsPerTile = timeLzmaExpansion(monaco);
  }
  ~MonacoCacheFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // The LZMA expansion alone of the same files, from memory, averaged over a few passes.
  static double timeLzmaExpansion(MonacoData& monaco) {
    constexpr int kPasses = 5;
    MemoryStream expanded(65536);
    size_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < kPasses; ++pass) {
      for (const std::vector<MonacoTile>& tiles : monaco.tiles) {
        for (const MonacoTile& tile : tiles) {
          decodeStoredTile(reinterpret_cast<const uint8_t*>(tile.stored.data()), tile.stored.size(),
                           expanded);
          ++count;
        }
      }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return count != 0 ? elapsed.count() / static_cast<double>(count) : 0;
  }
};

// Every Monaco tile in turn (roads with options 0x19F), page cache warm. lzma_share is the
// part of each thread's time that the LZMA expansion of the same files takes alone.
void BM_MonacoTileCacheGetTile(benchmark::State& state) {
  static MonacoCacheFolder folder;
  if (folder.keys.empty()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  static TileCache cache(folder.registry, [] { return std::vector<uint32_t>{kMonacoVersion}; });
  if (state.thread_index() == 0) {
    cache.reload();
  }
  size_t next = static_cast<size_t>(state.thread_index()) * 37;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        cache.getTile(kMonacoVersion, folder.keys[next++ % folder.keys.size()], 0x19F));
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["tiles/s"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate);
  state.counters["lzma_share"] = benchmark::Counter(
      iterations * folder.lzmaSecondsPerTile / elapsed.count(), benchmark::Counter::kAvgThreads);
  state.counters["lzma_us/tile"] =
      benchmark::Counter(folder.lzmaSecondsPerTile * 1e6, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_MonacoTileCacheGetTile)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
