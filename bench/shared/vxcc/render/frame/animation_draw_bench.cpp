// The frame's animation draw (drawAll) with one marker pulse running, over a flat Monaco
// frame at zoom 17 through the flat interface at 640 x 960, screen scale 2, tiles warm: the
// pulse's halo and the marker on top, finished on llvmpipe.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

// Over the harbour.
constexpr double kLongitude = 7.4265;
constexpr double kLatitude = 43.7380;
constexpr float kZoom = 17.0f;
constexpr int kStandardMarker = 3;
constexpr int kWarmUpFrames = 3000;
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "animation-draw-bench", .cacheSize = 64u << 20});
  return engine;
}

bool ready() {
  static const bool ready = [] {
    if (!engine().ready()) {
      return false;
    }
    VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
    VX_SetZoom(kZoom, 0, 0);
    VX_SetCCPIcon(kStandardMarker);
    renderer().setCCPPositionGPS(kLongitude, kLatitude, 1.0f, 0);
    return engine().warmUp(kWarmUpFrames, kWarmUpPause) != 0;
  }();
  return ready;
}

// drawAll over the last frame's projection, finished; its time in seconds.
double drawAll() {
  return engine()
      .gl()
      .run([] {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        renderer().animations().drawAll();
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      })
      .value();
}

// A continuous pulse, so that it runs for the whole measurement; the timer thread advances
// it meanwhile as it would between frames.
void BM_DrawAllOnePulse(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  VXCCPAnimationInfo pulse;
  pulse.animationType = 3;
  pulse.duration = 1000;
  pulse.fadeOutTime = 1000;
  pulse.continuous = true;
  pulse.span = 3.0f;
  pulse.color = {1.0f, 0.0f, 0.0f, 1.0f};
  if (VX_SetCCPAnimation(pulse) != 1) {
    state.SkipWithError("the pulse did not start");
    return;
  }
  engine().frame();
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = drawAll();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  VX_StopCCPAnimation();
  state.counters["drawAll_p50_us"] = MonacoFrameEngine::median(times) * 1e6;
}
BENCHMARK(BM_DrawAllOnePulse)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
