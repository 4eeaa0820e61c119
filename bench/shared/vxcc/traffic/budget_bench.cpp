// The budget: the size estimate over 500 flow tiles, and one clean-up pass over them that
// evicts the fifteen least recently used.

#include <benchmark/benchmark.h>

#include <vector>

#include "tests/shared/vxcc/traffic/TrafficManagerProbe.h"

namespace {

constexpr int32_t kTiles = 500;

// 500 major-road tiles, each written by its own download, last used in a scattered order.
void fillStores(TrafficManagerProbe& probe) {
  std::vector<TrafficTileEntry> known;
  for (int32_t tile = 1; tile <= kTiles; ++tile) {
    TrafficTileEntry entry = trafficEntry(0, tile);
    entry.lastUsed = (tile * 7919) % kTiles;
    entry.downloadTime = 1;
    entry.refreshTime = 1;
    known.push_back(entry);
    probe.storeFlowTile(static_cast<uint32_t>(tile), entry);
  }
  probe.setKnownTiles(known);
}

void BM_EstimateCacheSize(benchmark::State& state) {
  TrafficManager manager;
  TrafficManagerProbe probe(manager);
  fillStores(probe);
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.estimateCacheSize());
  }
  state.counters["tiles"] = kTiles;
}
BENCHMARK(BM_EstimateCacheSize);

void BM_CleanUpCacheOnePass(benchmark::State& state) {
  TrafficManager manager;
  TrafficManagerProbe probe(manager);
  fillStores(probe);
  const int64_t tileBytes = manager.estimateCacheSize() / kTiles;
  // Room for all but fifteen tiles: exactly one pass.
  manager.setCacheLimit(static_cast<int32_t>((kTiles - 15) * tileBytes));
  for (auto _ : state) {
    state.PauseTiming();
    fillStores(probe);
    state.ResumeTiming();
    manager.cleanUpCache();
  }
  state.counters["tiles"] = kTiles;
}
BENCHMARK(BM_CleanUpCacheOnePass);

}  // namespace
