// The circles about the position marker: building a fan when the radius changes, and the
// check that keeps it when it does not (every frame with an unchanged accuracy).

#include <benchmark/benchmark.h>

#include "shared/vxcc/render/frame/AccuracyCircle.h"

namespace {

void BM_AccuracyCircleRebuild(benchmark::State& state) {
  const auto radius = static_cast<float>(state.range(0));
  AccuracyCircle circle;
  bool odd = false;
  for (auto _ : state) {
    // Two radii of the same rim count in turn: every update rebuilds.
    odd = !odd;
    benchmark::DoNotOptimize(circle.update(odd ? radius : radius + 0.5f));
    benchmark::DoNotOptimize(circle.vertices().data());
  }
  state.counters["rim_points"] = AccuracyCircle::rimPointCount(radius);
}
BENCHMARK(BM_AccuracyCircleRebuild)->Arg(20)->Arg(100)->ArgName("radius");

void BM_AccuracyCircleUnchanged(benchmark::State& state) {
  AccuracyCircle circle;
  circle.update(60.0f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(circle.update(60.0f));
  }
}
BENCHMARK(BM_AccuracyCircleUnchanged);

}  // namespace
