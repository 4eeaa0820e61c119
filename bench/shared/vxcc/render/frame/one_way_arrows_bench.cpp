// One-way arrow placement over Monaco at zoom 17 on the densest one-way streets of the data,
// through the flat interface at 640 x 960, screen scale 2, tiles warm: the placement alone in
// tile and list mode (per road tile and arrows per second) and a frame with arrows, of which
// the overlay pass's second placement in tile mode costs one placement more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/render/OneWayStreets.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kZoom = 17.0f;
// The tiles are built on the engine's threads, which a loaded machine slows down: up to about
// two minutes of pauses.
constexpr int kWarmUpFrames = 3000;
constexpr auto kWarmUpPause = std::chrono::milliseconds(40);

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

// The engine of the process, started on first use and kept to the end.
MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "arrows-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .showOneWays = true,
                                   .cacheSize = 64u << 20});
  return engine;
}

// The view over the densest one-way streets of the data, framed until its tiles are built;
// false when they never were.
bool showOneWayView() {
  VX_SetZoom(kZoom, 0, 0);
  const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
  const double side = kWidth / (static_cast<double>(renderer().getScale()) * 2.0);
  const OneWayStreets streets = OneWayStreets::densest(
      *VXEngineState::instance().mapAccess, engine().versionPath() + "/cache",
      content->roadCodes[static_cast<std::size_t>(kZoom)], side);
  const vec2<double> gps = streets.gps();
  VX_SetViewPosition(gps.x, gps.y, 0, 0);
  return engine().warmUp(kWarmUpFrames, kWarmUpPause) != 0;
}

// Whether the engine runs on the one-way view, its tiles built.
bool ready() {
  static const bool ready = engine().ready() && showOneWayView();
  return ready;
}

// One placement for the last frame's view; its time in seconds.
double place() {
  return engine()
      .gl()
      .run([] {
        const auto start = std::chrono::steady_clock::now();
        renderer().placeOneWayArrows(renderer().frameView());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      })
      .value();
}

// Arg 0: tile mode; 1: list mode (bicycle lanes drawn).
void BM_PlaceOneWayArrows(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  VX_RenderBicycleLanes(state.range(0) == 1 ? 1 : 0);
  engine().frame();
  std::vector<double> times;
  for (auto _ : state) {
    const double seconds = place();
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  const double p50 = MonacoFrameEngine::median(times);
  const auto tiles = static_cast<double>(renderer().visibleRoadTileIds().size());
  const auto arrows = static_cast<double>(renderer().oneWayArrows().placedArrows());
  state.counters["road_tiles"] = tiles;
  state.counters["arrows"] = arrows;
  state.counters["us_per_road_tile"] = tiles > 0.0 ? p50 * 1e6 / tiles : 0.0;
  state.counters["arrows_per_s"] = p50 > 0.0 ? arrows / p50 : 0.0;
  VX_RenderBicycleLanes(0);
}
BENCHMARK(BM_PlaceOneWayArrows)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A tile-mode frame with arrows, and what one more placement adds to it.
void BM_OneWayFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  std::vector<double> frames;
  std::vector<double> placements;
  for (auto _ : state) {
    const double seconds = engine().frame();
    frames.push_back(seconds);
    placements.push_back(place());
    state.SetIterationTime(seconds);
  }
  const double frame = MonacoFrameEngine::median(frames);
  const double placement = MonacoFrameEngine::median(placements);
  state.counters["frame_p50_us"] = frame * 1e6;
  state.counters["placement_p50_us"] = placement * 1e6;
  state.counters["second_placement_share"] = frame > 0.0 ? placement / (frame + placement) : 0.0;
}
BENCHMARK(BM_OneWayFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Whole frames of the one-way view. Arg 0: one-ways off or on; arg 1: flat or 3D. Reports the
// p50 and p99 frame and the frame time per visible road and shape tile.
void BM_OneWayViewFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  VX_ShowOneWays(state.range(0) == 1 ? 1 : 0);
  VX_SetView3D(state.range(1) == 1 ? 1 : 0);
  // A tilted view shows more tiles: frames until they are built.
  engine().warmUp(kWarmUpFrames, kWarmUpPause);
  std::vector<double> frames;
  for (auto _ : state) {
    const double seconds = engine().frame();
    frames.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  std::sort(frames.begin(), frames.end());
  const double p50 = MonacoFrameEngine::median(frames);
  const double p99 = frames.empty() ? 0.0 : frames[frames.size() * 99 / 100];
  const auto& report = renderer().lastFrame();
  const double tiles = report.visibleRoadTiles + report.visibleShapeTiles;
  state.counters["frame_p50_us"] = p50 * 1e6;
  state.counters["frame_p99_us"] = p99 * 1e6;
  state.counters["visible_tiles"] = tiles;
  state.counters["us_per_visible_tile"] = tiles > 0.0 ? p50 * 1e6 / tiles : 0.0;
  VX_SetView3D(0);
  VX_ShowOneWays(1);
}
BENCHMARK(BM_OneWayViewFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
