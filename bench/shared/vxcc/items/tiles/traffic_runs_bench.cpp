#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"
#include "shared/vxcc/view/VXViewState.h"

// A route of 5,000 points cut into 200 tagged ranges (two ranges per run, the tags running
// through the five traffic levels and "no data"), built with the kit's day style at zooms 13
// and 16, with traffic runs and, for comparison, as one plain build.
namespace {

constexpr int kPoints = 5000;
constexpr int kRanges = 200;
constexpr int32_t kTags[] = {2, 0, 4, 255, 1, 3};

std::vector<vec2<float>> wavyLine() {
  std::vector<vec2<float>> points;
  for (int i = 0; i < kPoints; ++i) {
    const auto t = static_cast<float>(i);
    points.push_back({t * 20.0f, 400.0f * std::sin(t * 0.01f) + 30.0f * std::sin(t * 0.7f)});
  }
  return points;
}

std::vector<IndexRange> taggedRanges() {
  std::vector<IndexRange> ranges;
  const int length = kPoints / kRanges;
  for (int i = 0; i < kRanges; ++i) {
    const int32_t tag = kTags[static_cast<std::size_t>(i / 2) % std::size(kTags)];
    // Neighbouring ranges share their end point, as a route's coloured pieces do.
    ranges.push_back({i * length, std::min(kPoints, (i + 1) * length + 1), tag});
  }
  return ranges;
}

struct Fixture {
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  bool loaded = false;

  Fixture() {
    ZoomScaleTable::fill();
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    loaded = style.load();
    slot.store(&style);
  }
};

// Argument 0 the zoom, argument 1 the traffic flag.
void BM_TrafficRunsBuild(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.loaded) {
    state.SkipWithError("the day style did not load");
    return;
  }
  const std::vector<vec2<float>> points = wavyLine();
  const std::vector<IndexRange> ranges = taggedRanges();
  VXViewState view;
  view.zoom = static_cast<float>(state.range(0));
  view.scale = ZoomScaleTable::scale(static_cast<int>(state.range(0)));
  view.density = 2.0f;
  const auto traffic = static_cast<int32_t>(state.range(1));
  RenderQueue queue;
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = allocationCount();
    const bool built =
        PolylineDrawable::build(fixture.builder, points, ranges, queue, view,
                                PolylineDrawable::kRouteType, traffic, true, nullptr);
    allocations += allocationCount() - before;
    benchmark::DoNotOptimize(built);
  }
  state.counters["items"] =
      static_cast<double>(queue.pendingFrontItems.size() + queue.pendingBackItems.size());
  state.counters["vertex_floats"] = static_cast<double>(queue.vertices.size());
  state.counters["allocations_per_build"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrafficRunsBuild)
    ->ArgsProduct({{13, 16}, {1, 0}})
    ->ArgNames({"zoom", "traffic"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
