// A tilted Monaco frame at zoom 17 through the flat interface at 640 x 960, screen scale 2,
// tiles warm, with and without the position marker's heading cone, and the sky's own draw
// beside it: the frame time and the share the sky and the cone add to it.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/passes/ScreenSky.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/render/LongestRoad.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kZoom = 17.0f;
constexpr float kAngle = 30.0f;
constexpr int kPrimary = 13;
constexpr int kStandardMarker = 3;
constexpr int kHiddenMarker = 11;
// The tiles are built on the engine's threads, which a loaded machine slows down: up to about
// two minutes of pauses.
constexpr int kWarmUpFrames = 3000;
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(
      {.name = "small-passes-bench", .width = kWidth, .height = kHeight, .cacheSize = 64u << 20});
  return engine;
}

// The tilted view on the middle of the longest primary road, where the marker stands
// heading north; false when its tiles were never built.
bool showTiltedView() {
  const std::vector<vec2<double>> road = longestRoad(*VXEngineState::instance().mapAccess,
                                                     engine().versionPath() + "/cache", kPrimary);
  if (road.size() < 2) {
    return false;
  }
  const vec2<double>& at = road[(road.size() - 1) / 2];
  const vec2<double> gps = mercatorToGPS(at.x, at.y);
  VX_SetView3D(1);
  VX_SetViewPosition(gps.x, gps.y, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetAngle(kAngle, 0, 0);
  renderer().setCCPPositionMercator(at.x, at.y, 0);
  renderer().setCCPHeading(0.0f, 0);
  return engine().warmUp(kWarmUpFrames, kWarmUpPause) != 0;
}

bool ready() {
  static const bool ready = engine().ready() && showTiltedView();
  return ready;
}

// The sky alone over the last frame, finished; its time in seconds.
double drawSky() {
  return engine()
      .gl()
      .run([] {
        const VXViewState& view = renderer().frameView();
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        ScreenSky::draw(renderer().styleTextureIds().sky, view.viewportHeight, view.viewportWidth,
                        view.angle, view.currentCamera().horizon, false);
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      })
      .value();
}

// Tilted frames with the sky. Arg 0: the marker hidden; 1: the marker with its heading cone.
// Reports the p50 frame, the sky's own draw and its share of the frame.
void BM_TiltedFrameSmallPasses(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  const bool cone = state.range(0) == 1;
  VX_SetCCPIcon(cone ? kStandardMarker : kHiddenMarker);
  VX_SetHeadingMode(cone ? 1 : 0);
  engine().frame();
  std::vector<double> frames;
  std::vector<double> skies;
  for (auto _ : state) {
    const double seconds = engine().frame();
    frames.push_back(seconds);
    skies.push_back(drawSky());
    state.SetIterationTime(seconds);
  }
  const double frame = MonacoFrameEngine::median(frames);
  const double sky = MonacoFrameEngine::median(skies);
  state.counters["frame_p50_us"] = frame * 1e6;
  state.counters["sky_p50_us"] = sky * 1e6;
  state.counters["sky_share"] = frame > 0.0 ? sky / frame : 0.0;
}
BENCHMARK(BM_TiltedFrameSmallPasses)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
