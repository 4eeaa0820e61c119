/*
 * Times buildCrackFreePolygonStrip on staircases of growing size and on the largest Monaco area.
 * runStrip reports the size of the strip and the time spent per strip vertex.
 */
#include <benchmark/benchmark.h>

#include "bench/shared/vxcc/base/geometry/BenchShapes.h"
#include "shared/vxcc/base/geometry/CrackFreeStrip.h"

namespace {

// The T-junction scan is quadratic in the strip length; time per strip vertex shows
// the growth.
void runStrip(benchmark::State& state, const std::vector<vec2<int>>& points,
              const std::vector<std::uint16_t>& sizes) {
  std::vector<float> out;
  for (auto _ : state) {
    // Cleared every round, so after the loop out holds exactly one strip.
    out.clear();
    buildCrackFreePolygonStrip(out, points.data(), static_cast<int>(sizes.size()), sizes.data());
  }
  // Two floats count as one strip vertex.
  const double stripVertices = static_cast<double>(out.size() / 2);
  state.counters["strip_vertices"] = stripVertices;
  // kIsRate together with kInvert turns rounds times vertices over elapsed time into time per
  // vertex.
  state.counters["ns_per_strip_vertex"] =
      benchmark::Counter(stripVertices * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CrackFreeStaircase(benchmark::State& state) {
  const std::vector<vec2<int>> stairs = staircase(static_cast<int>(state.range(0)));
  // The whole staircase is a single ring. For example, 167 steps give 336 points.
  runStrip(state, stairs, {static_cast<std::uint16_t>(stairs.size())});
}
// About 1,000, 4,000 and 16,000 strip vertices.
BENCHMARK(BM_CrackFreeStaircase)->Arg(167)->Arg(667)->Arg(2667)->Unit(benchmark::kMillisecond);

void BM_CrackFreeLargestMonacoArea(benchmark::State& state) {
  const MonacoArea& area = largestMonacoArea();
  runStrip(state, area.points, area.ringSizes);
}
BENCHMARK(BM_CrackFreeLargestMonacoArea)->Unit(benchmark::kMicrosecond);

}  // namespace
