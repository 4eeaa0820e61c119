/*
 * Decodes and binds every Monaco road tile once into a singleton whose builder has one-way, street
 * sign and traffic display turned on and whose text reader returns a fixed name. BM_RoadTilesCold
 * builds each tile into a fresh render tile per iteration at the argument zoom, times only the
 * build, and sums vertex floats and bytes over its line, upper and lower queues.
 * BM_TrafficLinesLargestTile gives the tile with the most segments synthetic traffic and builds
 * only its attribute geometry at zoom 15. It then clears the traffic provider, so later runs on
 * the shared builder see none.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/items/tiles/DayStyleTiles.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/items/tiles/TrafficLines.h"
#include "shared/vxcc/view/VXViewState.h"

// Every Monaco road tile built cold with the day style at zooms 13, 15 and 17, and the
// traffic lines of the largest road tile. Texts are answered from memory (one name for
// every id), so the figures are those of the build, not of text bucket reads.
namespace {

struct RoadBench : DayStyleTiles {
  std::vector<std::shared_ptr<RoadTile>> tiles;

  RoadBench() {
    if (!load()) {
      return;
    }
    builder->oneWays = true;
    builder->streetSigns = true;
    builder->trafficDisplay = true;
    const RoadAttributeTable attributes = monacoData().attributeTable();
    // The table is copied into the lambda so it outlives the constructor, and every index gets the
    // same table.
    builder->roadData.attributes = [attributes](std::size_t) { return attributes; };
    // Every text request succeeds with the same name and clears missing.
    builder->roadData.readText = [](std::size_t, uint32_t, std::string& text, bool& missing) {
      missing = false;
      text = "Boulevard Albert 1er";
      return true;
    };
    // A tile is kept only if decoding with element boxes and bindAttributes both succeed; && skips
    // the binding when decoding fails.
    tiles = decodeAll<RoadTile>(MonacoKind::kRoad,
                                [&attributes](RoadTile& tile, MemoryStream& stream, uint32_t id) {
                                  return tile.decode(stream, static_cast<int32_t>(id),
                                                     RoadTileDecodeOptions::kElementBoxes) &&
                                         tile.bindAttributes(attributes);
                                });
  }
};

RoadBench& bench() {
  static RoadBench instance;
  return instance;
}

// Returns the float count and adds each queue's memory use into bytes, which the caller
// accumulates over several maps.
std::size_t queueFloats(const LayerQueueMap& map, std::size_t& bytes) {
  std::size_t floats = 0;
  for (const auto& [code, queue] : map.queues()) {
    floats += queue->vertices.size();
    bytes += queue->memoryUsage();
  }
  return floats;
}

// One pass over every tile per iteration; the counters are per tile.
void BM_RoadTilesCold(benchmark::State& state) {
  RoadBench& b = bench();
  if (b.tiles.empty()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const auto zoom = static_cast<float>(state.range(0));
  std::vector<double> micros;
  std::size_t vertexFloats = 0;
  std::size_t queueBytes = 0;
  std::size_t allocations = 0;
  for (auto _ : state) {
    // Reset each iteration so floats and bytes describe one pass over the tiles.
    vertexFloats = 0;
    queueBytes = 0;
    const std::size_t allocationsBefore = allocationCount();
    for (const auto& tile : b.tiles) {
      RoadRenderTile render;
      VXViewState view;
      view.zoom = zoom;
      view.density = 1.0f;
      const auto start = std::chrono::steady_clock::now();
      render.build(0, tile, *b.builder, view);
      micros.push_back(std::chrono::duration<double, std::micro>(
                           std::chrono::steady_clock::now() - start)
                           .count());
      // The sums cover only these three maps.
      for (const LayerQueueMap* map : {&render.lineQueues, &render.upperQueues, &render.lowerQueues}) {
        vertexFloats += queueFloats(*map, queueBytes);
      }
    }
    allocations = allocationCount() - allocationsBefore;
  }
  reportPerTile(state, micros, static_cast<double>(b.tiles.size()), vertexFloats,
                "queue_bytes_per_tile", queueBytes, allocations);
}
BENCHMARK(BM_RoadTilesCold)->Arg(13)->Arg(15)->Arg(17)->Unit(benchmark::kMillisecond);

// Traffic on every segment of the largest tile, half of them cut twice.
void BM_TrafficLinesLargestTile(benchmark::State& state) {
  RoadBench& b = bench();
  if (b.tiles.empty()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const auto largest = *std::max_element(b.tiles.begin(), b.tiles.end(), [](const auto& x, const auto& y) {
    return x->segments.size() < y->segments.size();
  });
  auto traffic = std::make_shared<TileTrafficInfo>();
  // At most 0x7FFF segments get traffic, because the key packs the segment shifted left by one,
  // with the direction in the low bit, into 16 bits.
  for (uint32_t segment = 0; segment < largest->segments.size() && segment < 0x7FFF; ++segment) {
    for (uint16_t direction = 0; direction < 2; ++direction) {
      // Even segments get splits at 80 and 170 with levels segment mod 5 and (segment+2) mod 5,
      // and whole level 255. Odd segments get no splits and level segment mod 5. For example,
      // segment 4 gets splits {80,4} and {170,1}, and segment 3 gets level 3.
      const bool cut = segment % 2 == 0;
      const SplitPoint splits[] = {{80, static_cast<uint8_t>(segment % 5)},
                                   {170, static_cast<uint8_t>((segment + 2) % 5)}};
      traffic->append(static_cast<uint16_t>(segment << 1 | direction), 0,
                      cut ? std::span<const SplitPoint>(splits) : std::span<const SplitPoint>(),
                      static_cast<uint8_t>(cut ? 255 : segment % 5));
    }
  }
  // The provider returns the same info for every tile and argument, and it is reset to nullptr
  // after the loop.
  b.builder->roadData.trafficInfo = [traffic](uint32_t, int) { return traffic; };
  std::vector<uint16_t> codes;
  for (const AttributeRun& run : largest->attributeRuns) {
    codes.push_back(run.type);
  }
  // The tile's attribute types, sorted and deduplicated, so each type appears once in the list
  // passed to the build.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  std::size_t floats = 0;
  for (auto _ : state) {
    RoadRenderTile render;
    buildTileAttributeGeometry(*b.builder, 0, render, codes, *largest, 15, 1.0f);
    std::size_t bytes = 0;
    // bytes is local and discarded; only the last iteration's float count is reported.
    floats = queueFloats(render.attributeQueues, bytes);
  }
  b.builder->roadData.trafficInfo = nullptr;
  state.counters["segments"] = static_cast<double>(largest->segments.size());
  state.counters["floats"] = static_cast<double>(floats);
}
BENCHMARK(BM_TrafficLinesLargestTile)->Unit(benchmark::kMicrosecond);

}  // namespace
