// Flat Monaco frames through the flat interface at 640 x 960, screen scale 2, tiles warm, over
// the heights the map compiler interpolates: zoom 13, where the areas are hill shaded, against
// zoom 16, where shading is off; and the shading's own steps (mesh, draw) after a zoom-13
// frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
// The hills above Monaco, with the sea at the bottom of the screen.
constexpr double kLongitude = 7.425;
constexpr double kLatitude = 43.752;

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(
      {.name = "hill-shading-bench", .width = kWidth, .height = kHeight, .cacheSize = 64u << 20});
  return engine;
}

// The elevation tiles the data folder's versions share, read from disk at the first height
// query: copied beside the engine's version once it runs.
bool copyElevationTiles() {
  const std::filesystem::path world =
      std::filesystem::path(YPK_MONACO_VERSION).parent_path() / "world";
  std::error_code error;
  std::filesystem::copy(world, engine().scratch() + "/data/v1/world",
                        std::filesystem::copy_options::recursive, error);
  return !error;
}

// The flat view at the zoom, drawn until its tiles are complete.
bool showView(float zoom) {
  VX_SetView3D(0);
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(zoom, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  return engine().warmUp(200, std::chrono::milliseconds(40)) > 0;
}

bool ready() {
  static const bool ready = engine().ready() && copyElevationTiles();
  return ready;
}

double median(std::vector<double> times) {
  if (times.empty()) {
    return 0.0;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A step on the GL thread, finished; its time in seconds.
template <typename Step>
double timed(Step&& step) {
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  step();
  glFinish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whole flat frames at zoom Arg: 13 shades the areas, 16 does not. Reports the p50 frame.
void BM_FlatFrameHillShading(benchmark::State& state) {
  const auto zoom = static_cast<float>(state.range(0));
  if (!ready() || !showView(zoom)) {
    state.SkipWithError("the engine did not show the Monaco view");
    return;
  }
  std::vector<double> frames;
  for (auto _ : state) {
    const double seconds = engine().frame();
    frames.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["frame_p50_us"] = median(frames) * 1e6;
  state.counters["shaded"] = renderer().frameSetup().shading.visible ? 1.0 : 0.0;
}
BENCHMARK(BM_FlatFrameHillShading)
    ->Arg(13)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The shading's steps over the last zoom-13 frame, each finished before the next starts.
void BM_HillShadingSteps(benchmark::State& state) {
  if (!ready() || !showView(13.0f)) {
    state.SkipWithError("the engine did not show the Monaco view");
    return;
  }
  ElevationManager* elevations = &VXEngineState::instance().mapAccess->elevationManager();
  std::vector<double> meshes;
  std::vector<double> draws;
  for (auto _ : state) {
    const double total =
        engine()
            .gl()
            .run([&] {
              HillShading& shading = renderer().hillShading();
              const VXViewState& view = renderer().frameView();
              meshes.push_back(timed([&] { shading.buildMesh(view, elevations); }));
              draws.push_back(timed([&] { shading.drawMesh(view); }));
              return meshes.back() + draws.back();
            })
            .value();
    state.SetIterationTime(total);
  }
  state.counters["mesh_p50_us"] = median(meshes) * 1e6;
  state.counters["draw_p50_us"] = median(draws) * 1e6;
}
BENCHMARK(BM_HillShadingSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
