/*
 * Decodes every Monaco shape and place tile once into a lazily created singleton, then times cold
 * render builds of each tile at zoom 13, 15 or 17. Each iteration builds a fresh render tile per
 * decoded tile and times only the build. Shape tiles then sum their queues' vertex floats and
 * bytes, and place tiles sum the estimated label bytes. Times from all iterations are pooled, but
 * floats, bytes and allocations keep only the last iteration's totals before reportPerTile divides
 * them by the tile count.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/items/tiles/DayStyleTiles.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/items/tiles/POIRenderTile.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/view/VXViewState.h"

// Every Monaco shape and place tile built cold with the day style at zooms 13, 15 and 17.
namespace {

struct AreaPlaceBench : DayStyleTiles {
  std::vector<std::shared_ptr<ShapeTile>> shapes;
  std::vector<std::shared_ptr<POITile>> places;

  // A failed load leaves both lists empty, so each benchmark skips; tiles whose decode returns
  // false are left out of the lists.
  AreaPlaceBench() {
    if (!load()) {
      return;
    }
    shapes = decodeAll<ShapeTile>(
        MonacoKind::kShape,
        [](ShapeTile& tile, MemoryStream& stream, uint32_t id) { return tile.decode(stream, id); });
    places =
        decodeAll<POITile>(MonacoKind::kPOI, [](POITile& tile, MemoryStream& stream, uint32_t id) {
          return tile.decode(stream, static_cast<int32_t>(id), 0);
        });
  }
};

AreaPlaceBench& bench() {
  // Function-local static, so the decoding happens once, on the first benchmark that asks, before
  // its timing loop starts.
  static AreaPlaceBench instance;
  return instance;
}

VXViewState viewAt(float zoom) {
  VXViewState view;
  view.zoom = zoom;
  view.density = 1.0f;
  return view;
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
    // Reset each iteration so the reported totals cover one pass over the tiles, not all passes
    // together.
    floats = 0;
    bytes = 0;
    const std::size_t allocationsBefore = allocationCount();
    for (const auto& tile : b.shapes) {
      ShapeRenderTile render;
      // The clock starts after the render tile is constructed and stops before its queues are
      // read, so each sample is the build alone.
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
    // Allocations are counted over the whole pass, including the render tiles' construction and
    // destruction, not only the timed builds.
    allocations = allocationCount() - allocationsBefore;
  }
  reportPerTile(state, micros, static_cast<double>(b.shapes.size()), floats, "bytes_per_tile",
                bytes, allocations);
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
      // Place tiles report their bytes from estimatedBytes and pass 0 floats to reportPerTile.
      bytes += render.estimatedBytes();
    }
    allocations = allocationCount() - allocationsBefore;
  }
  reportPerTile(state, micros, static_cast<double>(b.places.size()), 0, "bytes_per_tile", bytes,
                allocations);
}
BENCHMARK(BM_PlaceTilesCold)->Arg(13)->Arg(15)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
