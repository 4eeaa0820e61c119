// Map packages: opening a generated package of 100,000 tiles, its index memory and tile
// lookups; tile reads round-robin over more packages than the open-file limit keeps open;
// texture package lookups over 1 and 10 registered packages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/packages/MapPackage.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/data/packages/TxgPackageInfoWrapper.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/data/packages/PackageFixture.h"

namespace {

constexpr uint32_t kVersion = 20150413;
constexpr uint32_t kTiles = 100000;
constexpr uint32_t kTilesPerRun = 100;
constexpr uint32_t kFirstId = 500000;

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Runs of 100 consecutive ids with a gap of 50 between runs; every body the same raw tile.
struct LargePackage {
  std::string path = "/tmp/ypk-bench-package-large.tsm";
  LargePackage() {
    PackageContent content;
    const std::string body = mapc::storedTileBytes(roadBody(0), false);
    for (uint32_t run = 0; run < kTiles / kTilesPerRun; ++run) {
      content.roads.push_back(
          {kFirstId + run * (kTilesPerRun + 50), std::vector<std::string>(kTilesPerRun, body)});
    }
    writeFile(path, packageBytes(content));
  }
  ~LargePackage() { std::filesystem::remove(path); }
};

LargePackage& largePackage() {
  static LargePackage package;
  return package;
}

void BM_PackageOpen(benchmark::State& state) {
  const std::string& path = largePackage().path;
  for (auto _ : state) {
    MapPackage package;
    benchmark::DoNotOptimize(package.open(path));
  }
  const uint32_t runs = kTiles / kTilesPerRun;
  // The run index as held: one TileRun and count + 1 offsets per run.
  const double indexBytes =
      static_cast<double>(runs) * sizeof(TileRun) + static_cast<double>(kTiles + runs) * 8;
  state.counters["index_bytes_per_tile"] = indexBytes / kTiles;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}

BENCHMARK(BM_PackageOpen)->Unit(benchmark::kMillisecond);

void BM_PackageHasTile(benchmark::State& state) {
  MapPackage package;
  package.open(largePackage().path);
  uint32_t step = 0;
  for (auto _ : state) {
    // Ids walk over runs and the gaps between them.
    const uint32_t id = kFirstId + (step * 7919u) % (kTiles / kTilesPerRun * (kTilesPerRun + 50));
    benchmark::DoNotOptimize(package.hasTile(id << 2 | 1));
    ++step;
  }
  state.counters["ns_per_hasTile"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PackageHasTile);

// N packages of one tile each in one version's package folder, read in turn.
struct PackageFolder {
  std::string root = "/tmp/ypk-bench-packages";
  MapVersionRegistry registry;
  std::unique_ptr<PackageManager> packages;
  explicit PackageFolder(int count) {
    std::filesystem::remove_all(root);
    VXInitParameters parameters;
    parameters.dataPaths[0] = root;
    registry.init("", parameters);
    registry.createVersionFolders(kVersion);
    const std::string body = mapc::storedTileBytes(roadBody(0), false);
    for (int p = 0; p < count; ++p) {
      PackageContent content;
      content.roads = {{static_cast<uint32_t>(1000 + p), {body}}};
      writeFile(registry.getPackagePath(kVersion) + "strip" + std::to_string(p) + ".tsm",
                packageBytes(content));
    }
    packages =
        std::make_unique<PackageManager>(registry, [] { return std::vector<uint32_t>{kVersion}; });
    packages->reloadAll();
  }
  ~PackageFolder() {
    packages.reset();
    std::filesystem::remove_all(root);
  }
};

void BM_PackageReadRoundRobin(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PackageFolder folder(count);
  int next = 0;
  for (auto _ : state) {
    const uint32_t id = static_cast<uint32_t>(1000 + next);
    benchmark::DoNotOptimize(folder.packages->getTile(kVersion, id << 2 | 1, 0));
    next = (next + 1) % count;
  }
  state.counters["reads_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 5 stays under the open-file limit: the difference is the reopen per read.
BENCHMARK(BM_PackageReadRoundRobin)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_TexturePackageLookup(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = "/tmp/ypk-bench-txg/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TxgPackageInfoWrapper registry;
  for (int p = 0; p < count; ++p) {
    std::vector<TxgEntry> entries;
    for (uint32_t row = 1; row <= 32; ++row) {
      for (uint32_t column = 1; column <= 32; ++column) {
        entries.push_back({row + static_cast<uint32_t>(p) * 32, column, 7, "t"});
      }
    }
    std::string name = "p";
    name += std::to_string(p);
    writeFile(folder + name + ".txg", txgBytes(0, 0, 1 << 30, 1 << 30, entries));
    registry.loadPackage(folder, name);
  }
  // A tile of the package loaded last: every package before it is probed.
  const TxgTileKey key{static_cast<uint16_t>(1 + (count - 1) * 32), 5, 7};
  TxgTileLocation location;
  for (auto _ : state) {
    benchmark::DoNotOptimize(registry.findTile(key, location));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TexturePackageLookup)->Arg(1)->Arg(10);

}  // namespace
