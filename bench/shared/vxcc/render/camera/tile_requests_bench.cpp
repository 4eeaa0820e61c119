// One request cycle of the visible-tile selector: 3 x 700 tiles with random bytes
// and distances queued and issued, and the box selection over 10,000 cached tiles.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "shared/vxcc/render/camera/TileRequests.h"

namespace {

// Makes count tiles at random positions from 0 to 2^20, each a 4096-unit square with a random
// byte. Ids are i << 3 with the slot bits 0, so tile 2 gets id 16.
TileGroup randomGroup(int kind, int count, std::mt19937& random) {
  TileGroup group(kind);
  std::uniform_int_distribution<int32_t> position(0, 1 << 20);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < count; ++i) {
    const int32_t x = position(random);
    const int32_t y = position(random);
    group.append(i << 3, {x, y, x + 4096, y + 4096}, static_cast<uint8_t>(byte(random)));
  }
  return group;
}

void BM_QueueAndIssueTileRequests(benchmark::State& state) {
  // The fixed seed builds the same groups on every run.
  std::mt19937 random(17);
  const TileGroup roads = randomGroup(kTileKindRoads, 700, random);
  const TileGroup shapes = randomGroup(kTileKindShapes, 700, random);
  const TileGroup places = randomGroup(kTileKindPlaces, 700, random);
  VXViewState view;
  // A centre of 2^19 lies in the middle of the positions' range.
  view.centerX = 1 << 19;
  view.centerY = 1 << 19;
  TileRequestSelector selector;
  // Every tile answers 1, as a tile that needs an update.
  selector.callbacks.tileNeedsUpdate = [](uint32_t, const VXViewState&, int) { return 1; };
  selector.callbacks.onLayersUpdate = [](const std::vector<uint32_t>& keys, const VXViewState&) {
    benchmark::DoNotOptimize(keys.data());
  };
  selector.callbacks.onTileUpdated = [](const std::vector<uint32_t>& keys, const VXViewState&,
                                        int) { return static_cast<int>(keys.size()); };
  for (auto _ : state) {
    // A fresh set on each iteration keeps earlier requests out of the measurement.
    TileRequestSet set;
    queueTileRequests(selector, view, roads, shapes, places, set, 0);
    benchmark::DoNotOptimize(issueTileRequests(selector, view, set, 0));
  }
}
BENCHMARK(BM_QueueAndIssueTileRequests)->Unit(benchmark::kMicrosecond);

void BM_SelectTilesInBox(benchmark::State& state) {
  std::mt19937 random(23);
  std::vector<TileQueryResult> results(1);
  results[0].roads = randomGroup(kTileKindRoads, 10000, random);
  MercatorBox query;
  query.minX = 1 << 18;
  query.minY = 1 << 18;
  // The box runs from 262,144 to 786,432 on both axes, the middle half of the positions' range.
  query.maxX = 3 << 18;
  query.maxY = 3 << 18;
  TileGroup out(kTileKindRoads);
  for (auto _ : state) {
    // Cleared on each iteration, so the output does not grow across iterations.
    out.clear();
    selectTilesInBox(results, 0, query, kTileKindRoads, out);
    benchmark::DoNotOptimize(out.ids.data());
  }
}
BENCHMARK(BM_SelectTilesInBox)->Unit(benchmark::kMicrosecond);

}  // namespace
