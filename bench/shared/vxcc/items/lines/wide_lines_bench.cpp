/*
 * Converts each Monaco road of the test shapes to float points once, then times one wide-line
 * build of all of them per iteration into a fresh render queue, with the join mode taken from the
 * benchmark argument. The total input point count and the vertex float count of the last iteration
 * become the throughput and floats-per-point counters.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "shared/vxcc/items/pipeline/PipelineItemRecipe.h"
#include "shared/vxcc/items/lines/PolylineGeometry.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

// Wide-line geometry over every Monaco highway: the builder's throughput in input points,
// the floats it writes per point, and strip against segment geometry.
namespace {

const std::vector<std::vector<vec2<float>>>& monacoRoads() {
  // Built on the first call in a function-local static, so the double-to-float conversion stays
  // outside the timed loop and both argument runs share it.
  static const std::vector<std::vector<vec2<float>>> roads = [] {
    std::vector<std::vector<vec2<float>>> out;
    for (const MonacoRoad& road : loadMonacoShapes().roads) {
      std::vector<vec2<float>> points;
      for (const auto& p : road.points) {
        points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
      }
      out.push_back(std::move(points));
    }
    return out;
  }();
  return roads;
}

// joinMode 0 builds strips with caps; 1 builds segments.
void BM_WideLinesAllMonacoRoads(benchmark::State& state) {
  const auto& roads = monacoRoads();
  if (roads.empty()) {
    state.SkipWithError("the Monaco fixture is missing");
    return;
  }
  std::size_t points = 0;
  std::size_t floats = 0;
  for (auto _ : state) {
    // A new queue and spec each iteration, so every build starts empty and the vertex count covers
    // one build only.
    RenderQueue queue;
    PipelineItemSpec spec;
    spec.kind = PipelineItemSpec::kLines;
    spec.wide = true;
    spec.lineWidth = 6.0f;
    spec.lineStyleBlock.joinMode = static_cast<int>(state.range(0));
    for (const auto& road : roads) {
      spec.addPolylinePart(road, 6.0f, 0.0f, 0, static_cast<int>(road.size()));
    }
    spec.build(queue);
    benchmark::DoNotOptimize(queue.vertices.data());
    points = 0;
    for (const auto& road : roads) {
      points += road.size();
    }
    floats = queue.vertices.size();
  }
  // kIsIterationInvariantRate multiplies points by the iteration count and divides by elapsed
  // time, giving input points per second.
  state.counters["points_per_s"] =
      benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate);
  // A zero point count is replaced by 1, so an all-empty fixture yields 0 instead of dividing by
  // zero.
  state.counters["floats_per_point"] =
      static_cast<double>(floats) / static_cast<double>(points == 0 ? 1 : points);
}
BENCHMARK(BM_WideLinesAllMonacoRoads)->Arg(0)->Arg(1)->ArgName("segments");

}  // namespace
