// Elevation tiles: decoding one tile file, and the height query on the current tile, on a
// tile from the cache and rotating over four tiles, on one and on four threads. The tiles
// are hand-made ramps written into a scratch folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/elevation/ElevationTile.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"

namespace {

namespace fixture = elevation_fixture;

constexpr int32_t kTile = 32768;
constexpr int kTiles = 4;

// A rough tile: deltas of mean 0, so the file is as long as a real one's rather than the
// few hundred bytes of a plane.
fixture::Deltas roughDeltas() {
  fixture::Deltas deltas = fixture::flat();
  uint32_t state = 7;
  for (std::size_t i = 1; i < deltas.size(); ++i) {
    state = state * 1103515245u + 12345u;
    deltas[i] = static_cast<int16_t>(static_cast<int>((state >> 16) % 3) - 1);
  }
  return deltas;
}

struct ElevationFolder {
  std::string root = "/tmp/ypk-bench-elevation";
  ElevationManager manager;
  ElevationFolder() {
    std::filesystem::remove_all(root);
    const std::vector<uint8_t> bytes = fixture::pack(roughDeltas());
    for (int x = 0; x < kTiles; ++x) {
      fixture::writeFile(root + "/" + fixture::tileName(500 + x, 300), bytes);
    }
    manager.init(root, nullptr);
  }
  ~ElevationFolder() { std::filesystem::remove_all(root); }
};

ElevationFolder& folder() {
  static ElevationFolder shared;
  return shared;
}

void BM_ElevationTileDecode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = fixture::pack(roughDeltas());
  ElevationTile::Samples metres;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ElevationTile::decode(bytes.data(), bytes.size(), metres));
  }
  state.counters["file bytes"] = static_cast<double>(bytes.size());
  state.SetLabel("ms per tile: see Time");
}
BENCHMARK(BM_ElevationTileDecode)->Unit(benchmark::kMillisecond);

// Points inside tile `tile` that move every query, so no two reads are the same.
double xIn(int tile, int i) {
  return (500 + tile) * kTile + (i * 97) % kTile;
}
double yIn(int i) {
  return 300 * kTile + (i * 61) % kTile;
}

// Every query on one tile: the current-tile path.
void BM_ElevationCurrentTile(benchmark::State& state) {
  ElevationManager& manager = folder().manager;
  manager.getElevation(xIn(0, 0), yIn(0), 1, 255, false);
  int i = state.thread_index() * 1000;
  const std::size_t allocations = allocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.getElevation(xIn(0, i), yIn(i), 1, 255, false));
    ++i;
  }
  state.counters["allocations/query"] = benchmark::Counter(
      static_cast<double>(allocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ElevationCurrentTile)->Threads(1)->Threads(4);

// Two tiles in turn: every query finds its tile in the cache, not as the current one.
void BM_ElevationCachedTile(benchmark::State& state) {
  ElevationManager& manager = folder().manager;
  manager.getElevation(xIn(0, 0), yIn(0), 1, 255, false);
  manager.getElevation(xIn(1, 0), yIn(0), 1, 255, false);
  int i = state.thread_index() * 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.getElevation(xIn(i & 1, i), yIn(i), 1, 255, false));
    ++i;
  }
}
BENCHMARK(BM_ElevationCachedTile)->Threads(1)->Threads(4);

void BM_ElevationFourTiles(benchmark::State& state) {
  ElevationManager& manager = folder().manager;
  for (int tile = 0; tile < kTiles; ++tile) {
    manager.getElevation(xIn(tile, 0), yIn(0), 1, 255, false);
  }
  int i = state.thread_index() * 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.getElevation(xIn(i % kTiles, i), yIn(i), 1, 255, false));
    ++i;
  }
}
BENCHMARK(BM_ElevationFourTiles)->Threads(1)->Threads(4);

}  // namespace
