/*
 * Times three fills, polygonToSpans, multiRingPolygonToSpans and appendMultiRingPolygonFill, over
 * every Monaco area and over a synthetic star with 50 holes. It also times the comb, the worst
 * case of the sweep. runFills first runs one untimed pass to total the input and output vertices
 * and to grow the buffers. It then times repeated passes, and uses allocationCount to charge each
 * fill call with the heap allocations it made.
 */
#include <benchmark/benchmark.h>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/base/geometry/BenchShapes.h"
#include "shared/vxcc/base/geometry/PolygonSpans.h"

namespace {

// Reports input vertices per second, output vertices per input vertex and heap
// allocations per call once the output vector and the sweep scratch are warm.
template <typename Fill>
void runFills(benchmark::State& state, const std::vector<const MonacoArea*>& areas, Fill fill) {
  // The untimed pass grows out. clear keeps that capacity, so the timed calls reuse it.
  std::vector<float> out;
  std::size_t inputVertices = 0;
  std::size_t outputVertices = 0;
  for (const MonacoArea* area : areas) {
    inputVertices += area->points.size();
    outputVertices += static_cast<std::size_t>(fill(out, *area));
    out.clear();
  }
  std::uint64_t calls = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    for (const MonacoArea* area : areas) {
      // The allocation count is read around each call alone, so work outside the fill is not
      // counted.
      const std::uint64_t before = allocationCount();
      benchmark::DoNotOptimize(fill(out, *area));
      allocations += allocationCount() - before;
      out.clear();
      ++calls;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputVertices));
  // The ratio comes from the untimed pass. For example, 1,000 input vertices giving 3,000 output
  // vertices makes 3.
  state.counters["out_per_in"] = static_cast<double>(outputVertices) / inputVertices;
  state.counters["allocs_per_call"] =
      calls == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(calls);
}

std::vector<const MonacoArea*> allMonacoAreas() {
  std::vector<const MonacoArea*> out;
  for (const MonacoArea& area : monacoAreas())
    out.push_back(&area);
  return out;
}

// Requires at least one ring, because it reads ringSizes[0].
int singleRingFill(std::vector<float>& out, const MonacoArea& area) {
  // The outer ring alone: the single-ring fill has no holes.
  return polygonToSpans(out, area.points.data(), area.ringSizes[0], 0, nullptr);
}

int multiRingFill(std::vector<float>& out, const MonacoArea& area) {
  return multiRingPolygonToSpans(out, area.points.data(), static_cast<int>(area.ringSizes.size()),
                                 area.ringSizes.data(), 0, nullptr);
}

int patternFill(std::vector<float>& out, const MonacoArea& area) {
  return appendMultiRingPolygonFill(out, area.points.data(),
                                    static_cast<int>(area.ringSizes.size()), area.ringSizes.data(),
                                    256, 1000, 1000, nullptr);
}

void BM_MonacoPolygonToSpans(benchmark::State& state) {
  runFills(state, allMonacoAreas(), singleRingFill);
}
void BM_MonacoMultiRingPolygonToSpans(benchmark::State& state) {
  runFills(state, allMonacoAreas(), multiRingFill);
}
void BM_MonacoMultiRingPolygonFill(benchmark::State& state) {
  runFills(state, allMonacoAreas(), patternFill);
}
void BM_StarWithFiftyHolesMultiRing(benchmark::State& state) {
  // Each star benchmark builds its own static star once, with 10,000 points on the outer ring and
  // 50 holes.
  static const MonacoArea star = syntheticStar(10'000, 50);
  runFills(state, {&star}, multiRingFill);
}
void BM_StarWithFiftyHolesPatternFill(benchmark::State& state) {
  static const MonacoArea star = syntheticStar(10'000, 50);
  runFills(state, {&star}, patternFill);
}

BENCHMARK(BM_MonacoPolygonToSpans);
BENCHMARK(BM_MonacoMultiRingPolygonToSpans);
BENCHMARK(BM_MonacoMultiRingPolygonFill);
BENCHMARK(BM_StarWithFiftyHolesMultiRing);
BENCHMARK(BM_StarWithFiftyHolesPatternFill);

// Worst case of the sweep: m teeth of distinct heights give about m²/2 trapezoids.
void BM_CombWorstCase(benchmark::State& state) {
  // The comb is built before timing, and out is reused across rounds.
  const std::vector<vec2<int>> teeth = comb(static_cast<int>(state.range(0)));
  std::vector<float> out;
  for (auto _ : state) {
    out.clear();
    polygonToSpans(out, teeth.data(), static_cast<int>(teeth.size()), 0, nullptr);
  }
  // Taken from the last round's output.
  state.counters["output_bytes"] = static_cast<double>(out.size() * sizeof(float));
}
BENCHMARK(BM_CombWorstCase)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
