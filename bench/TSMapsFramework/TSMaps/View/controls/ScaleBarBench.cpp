// The scale bar's update as a moving map drives it: one new scale per frame, with the
// labels' texts set and measured and the bar laid out; and the same with the bar drawn.

#include <benchmark/benchmark.h>

#include <cmath>

#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"

namespace {

// Scales of a zoom gliding between levels 13 and 18 over Monaco, so that the distances,
// sections and units change as they do while the map moves.
float scaleForFrame(long frame) {
  const double zoom = 15.5 + 2.5 * std::sin(static_cast<double>(frame) * 0.01);
  return static_cast<float>(0.862 * std::pow(2.0, 17.0 - zoom));
}

void BM_ScaleBarUpdatePerFrame(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  TSMapScaleView view({{5, 20}, {200, 31}});
  view.setNightStyle(false);
  long frame = 0;
  for (auto _ : state) {
    view.setScale(scaleForFrame(frame++));
    benchmark::DoNotOptimize(view.scaleWidth());
  }
}
BENCHMARK(BM_ScaleBarUpdatePerFrame)->Unit(benchmark::kMicrosecond);

void BM_ScaleBarUpdateAndDrawPerFrame(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  TSMapScaleView view({{5, 20}, {200, 31}});
  view.setNightStyle(false);
  long frame = 0;
  for (auto _ : state) {
    view.setScale(scaleForFrame(frame++));
    const platform::Bitmap drawn = platform::renderView(view, 2);
    benchmark::DoNotOptimize(drawn.width());
  }
}
BENCHMARK(BM_ScaleBarUpdateAndDrawPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
