#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/data/MonacoData.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/view/VXViewState.h"

// Every Monaco shape and place tile built cold with the day style at zooms 13, 15 and 17.
namespace {

struct AreaPlaceBench {
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  std::unique_ptr<TileRenderBuilder> builder;
  std::vector<std::shared_ptr<ShapeTile>> shapes;
  std::vector<std::shared_ptr<POITile>> places;

  AreaPlaceBench() {
    MonacoData& data = monacoData();
    if (!data.loaded()) {
      return;
    }
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    style.load();
    slot.store(&style);
    builder = std::make_unique<TileRenderBuilder>(&slot, nullptr);
    for (MonacoTile& stored : data.of(MonacoKind::kShape)) {
      std::vector<uint8_t> body(stored.body.begin(), stored.body.end());
      MemoryStream stream(body.data(), body.size());
      auto tile = std::make_shared<ShapeTile>();
      if (tile->decode(stream, stored.id)) {
        shapes.push_back(std::move(tile));
      }
    }
    for (MonacoTile& stored : data.of(MonacoKind::kPOI)) {
      std::vector<uint8_t> body(stored.body.begin(), stored.body.end());
      MemoryStream stream(body.data(), body.size());
      auto tile = std::make_shared<POITile>();
      if (tile->decode(stream, static_cast<int32_t>(stored.id), 0)) {
        places.push_back(std::move(tile));
      }
    }
  }
};

AreaPlaceBench& bench() {
  static AreaPlaceBench instance;
  return instance;
}

VXViewState viewAt(float zoom) {
  VXViewState view;
  view.zoom = zoom;
  view.density = 1.0f;
  return view;
}

void report(benchmark::State& state, std::vector<double>& micros, double tiles,
            std::size_t floats, std::size_t bytes, std::size_t allocations) {
  std::sort(micros.begin(), micros.end());
  state.counters["tiles"] = tiles;
  state.counters["us_p50"] = micros.empty() ? 0.0 : micros[micros.size() / 2];
  state.counters["us_max"] = micros.empty() ? 0.0 : micros.back();
  state.counters["floats_per_tile"] = static_cast<double>(floats) / tiles;
  state.counters["bytes_per_tile"] = static_cast<double>(bytes) / tiles;
  state.counters["allocs_per_tile"] = static_cast<double>(allocations) / tiles;
}

// One pass over every shape tile per iteration; the counters are per tile.
void BM_ShapeTilesCold(benchmark::State& state) {
  AreaPlaceBench& b = bench();
  if (b.shapes.empty()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const VXViewState view = viewAt(static_cast<float>(state.range(0)));
  std::vector<double> micros;
  std::size_t floats = 0;
  std::size_t bytes = 0;
  std::size_t allocations = 0;
  for (auto _ : state) {
    floats = 0;
    bytes = 0;
    const std::size_t allocationsBefore = allocationCount();
    for (const auto& tile : b.shapes) {
      ShapeRenderTile render;
      const auto start = std::chrono::steady_clock::now();
      render.build(tile, *b.builder, view);
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
      for (const auto& [code, queue] : render.areaQueues.queues()) {
        floats += queue->vertices.size();
        bytes += queue->memoryUsage();
      }
    }
    allocations = allocationCount() - allocationsBefore;
  }
  report(state, micros, static_cast<double>(b.shapes.size()), floats, bytes, allocations);
}
BENCHMARK(BM_ShapeTilesCold)->Arg(13)->Arg(15)->Arg(17)->Unit(benchmark::kMillisecond);

// One style pass over every place tile per iteration; bytes are the label trees' estimate.
void BM_PlaceTilesCold(benchmark::State& state) {
  AreaPlaceBench& b = bench();
  if (b.places.empty()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const VXViewState view = viewAt(static_cast<float>(state.range(0)));
  std::vector<double> micros;
  std::size_t bytes = 0;
  std::size_t allocations = 0;
  for (auto _ : state) {
    bytes = 0;
    const std::size_t allocationsBefore = allocationCount();
    for (const auto& tile : b.places) {
      POIRenderTile render;
      const auto start = std::chrono::steady_clock::now();
      render.build(*tile, *b.builder, view);
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
      bytes += render.estimatedBytes();
    }
    allocations = allocationCount() - allocationsBefore;
  }
  report(state, micros, static_cast<double>(b.places.size()), 0, bytes, allocations);
}
BENCHMARK(BM_PlaceTilesCold)->Arg(13)->Arg(15)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
