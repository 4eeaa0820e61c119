// Frames over Monaco's harbour at zoom 16, 640 x 960 at screen scale 2, tiles warm, without
// shapes and with 100 of the host's shapes in view: 25 polygons with solid borders, 25 circles
// with dotted outlines, 25 circles with solid outlines and 25 polylines over their background
// lines. Times are taken on the GL thread with the frame's GL work finished; the shapes' share
// is the difference between the two. On a busy machine that difference drowns in the frames'
// spread, so the shapes' own draw is also timed alone after a frame, its GL work finished.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/FrameCounters.h"

namespace {

constexpr double kLongitude = 7.4235;
constexpr double kLatitude = 43.7352;
constexpr int kShapes = 100;

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(
      {.name = "shapes-frame-bench", .width = 640, .height = 960, .cacheSize = 64u << 20});
  return engine;
}

bool ready() {
  static const bool ready = [] {
    if (!engine().ready()) {
      return false;
    }
    VX_SetZoom(16.0f, 0, 0);
    VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
    return engine().warmUp(3000, std::chrono::milliseconds(40)) != 0;
  }();
  return ready;
}

// 100 shapes on a 10 x 10 grid across the view.
void addShapes() {
  static constexpr float kFill[4] = {1.0f, 0.0f, 0.0f, 0.3f};
  static constexpr float kBorder[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const double step = 0.0006;
  for (int i = 0; i < kShapes; ++i) {
    const double lat = kLatitude + (i / 10 - 4.5) * step;
    const double lon = kLongitude + (i % 10 - 4.5) * step;
    const double d = step * 0.3;
    const VXCoordinate centre{lat, lon};
    switch (i % 4) {
      case 0:
        VX_AddObjectPolygon(
            i + 1, {{lat - d, lon - d}, {lat - d, lon + d}, {lat + d, lon + d}, {lat + d, lon - d}},
            kFill, kBorder, 3, 0, 0, 0);
        break;
      case 1:
        VX_AddObjectCircle(i + 1, centre, 15.0f, 0, kFill, kBorder, 3, 6, 6, 0);
        break;
      case 2:
        VX_AddObjectCircle(i + 1, centre, 15.0f, 0, kFill, kBorder, 3, 0, 0, 0);
        break;
      default:
        VX_AddObjectPolyline(i + 1, {{lat - d, lon - d}, {lat, lon + d}, {lat + d, lon - d}},
                             kBorder, 4, kFill, 8, 0, 0, 0);
        break;
    }
  }
}

// Argument: the shapes in view, 0 or 100.
void BM_ShapesFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine or the Monaco data is missing");
    return;
  }
  VX_RemoveAllObjects();
  if (state.range(0) != 0) {
    addShapes();
  }
  for (int frame = 0; frame < 5; ++frame) {
    engine().finishedFrame();
  }
  FrameCounters& counters = FrameCounters::instance();
  std::vector<double> times;
  uint64_t drawCalls = 0;
  for (auto _ : state) {
    counters.reset();
    const double seconds = engine().finishedFrame();
    drawCalls += counters.drawCalls.load(std::memory_order_relaxed);
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["p50_us"] = MonacoFrameEngine::median(times) * 1e6;
  state.counters["draw_calls_per_frame"] =
      static_cast<double>(drawCalls) / static_cast<double>(times.size());
}
// Frames of llvmpipe take long on a busy machine: a fixed count keeps the median steady.
BENCHMARK(BM_ShapesFrame)
    ->Arg(0)
    ->Arg(kShapes)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The 100 shapes' draw alone, as the frame's ordered layers call it, over the last frame.
void BM_ShapesDraw(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine or the Monaco data is missing");
    return;
  }
  VX_RemoveAllObjects();
  addShapes();
  for (int frame = 0; frame < 5; ++frame) {
    engine().finishedFrame();
  }
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds =
        engine()
            .gl()
            .run([] {
              MapRenderer& renderer = MonacoFrameEngine::renderer();
              const VXViewState& view = renderer.frameView();
              glFinish();
              const auto start = std::chrono::steady_clock::now();
              renderer.drawableObjects().draw(view, view.centerX, view.centerY, false);
              glFinish();
              return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                  .count();
            })
            .value();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  VX_RemoveAllObjects();
  state.counters["p50_us"] = MonacoFrameEngine::median(times) * 1e6;
}
BENCHMARK(BM_ShapesDraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
