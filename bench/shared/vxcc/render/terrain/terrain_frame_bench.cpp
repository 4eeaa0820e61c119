// Tilted Monaco frames over the terrain of the compiled elevation tiles, at 640 x 960, screen
// scale 2, over Tête de Chien looking north: the frames and milliseconds until the terrain is
// complete from a cold start at zoom 15 and then 16 (every visible terrain tile has its
// picture), then the warm frame (p50, p99), the terrain pass's own share of it split into its
// steps, and the allocations per frame. The renderer finishes the GL work at every pass boundary
// while observed, so the terrain pass is billed what llvmpipe deferred for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kLongitude = 7.4025;
constexpr double kLatitude = 43.7307;
constexpr int kFrameLimit = 200;
constexpr auto kSelectionPoll = std::chrono::milliseconds(1);

using Clock = std::chrono::steady_clock;

MapRenderer& renderer() {
  return MonacoFrameEngine::renderer();
}

MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "terrain-frame-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .cacheSize = 64u << 20,
                                   .reportFrames = true,
                                   .terrain = true});
  return engine;
}

bool terrainComplete() {
  const TerrainRenderer* terrain = renderer().terrainRenderer();
  return MonacoFrameEngine::complete() && renderer().frameSetup().terrainActive &&
         terrain != nullptr && terrain->pendingTextures().empty();
}

// The view at a zoom, drawn until its terrain is complete, each frame followed by the tile
// selection's builds for it; the frames and the milliseconds that took, or 0 frames when it
// never was.
struct Convergence {
  int frames = 0;
  double milliseconds = 0.0;
};

Convergence converge(float zoom) {
  VX_SetView3D(1);
  VX_SetViewTerrain(1);
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetZoom(zoom, 0, 0);
  const Clock::time_point start = Clock::now();
  for (int frame = 1; frame <= kFrameLimit; ++frame) {
    engine().frame();
    if (terrainComplete()) {
      return {frame, std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
    }
    while (!renderer().tileSelectionCaughtUp()) {
      std::this_thread::sleep_for(kSelectionPoll);
    }
  }
  return {};
}

// The steps of the terrain pass per observed terrain frame, each from the end of the step
// (or pass) before it, and the frame's time up to the end of the terrain pass (the set-up,
// background and tile selection ahead of it included).
class TerrainPassMeter : public FramePassObserver {
 public:
  using Steps = std::array<double, kTerrainStepCount>;

  void frameStarted() override {
    start_ = Clock::now();
    last_ = start_;
    current_ = Steps{};
  }
  void passEnded(Pass pass) override {
    const Clock::time_point now = Clock::now();
    if (pass == kAreas && renderer().frameSetup().terrainActive) {
      times_.push_back(std::chrono::duration<double, std::micro>(now - start_).count());
      steps_.push_back(current_);
    }
    last_ = now;
  }
  void terrainStepEnded(TerrainStep step) override {
    const Clock::time_point now = Clock::now();
    current_[step] += std::chrono::duration<double, std::micro>(now - last_).count();
    last_ = now;
  }
  const std::vector<double>& times() const { return times_; }
  std::vector<double> stepTimes(TerrainStep step) const {
    std::vector<double> times;
    for (const Steps& steps : steps_) {
      times.push_back(steps[step]);
    }
    return times;
  }

 private:
  Clock::time_point start_;
  Clock::time_point last_;
  Steps current_{};
  std::vector<double> times_;
  std::vector<Steps> steps_;
};

constexpr std::array<const char*, FramePassObserver::kTerrainStepCount> kStepNames = {
    "selection", "layers", "tile_texture", "meshes", "tile_draw", "roads4", "layer_draw", "roads5"};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// Arg: the zoom. The first run at each zoom reports its cold convergence.
void BM_TerrainFrame(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  const auto zoom = static_cast<float>(state.range(0));
  // The library runs the function more than once: later runs find the terrain complete.
  static std::map<int64_t, Convergence> firstRuns;
  const Convergence cold = firstRuns.emplace(state.range(0), converge(zoom)).first->second;
  if (cold.frames == 0) {
    state.SkipWithError("the terrain did not complete");
    return;
  }
  std::vector<double> frames;
  const std::size_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    const double seconds = engine().frame();
    frames.push_back(seconds * 1e6);
    state.SetIterationTime(seconds);
  }
  const double allocations = static_cast<double>(allocationCount() - allocationsBefore);
  TerrainPassMeter meter;
  renderer().setFramePassObserver(&meter);
  for (int i = 0; i < 20; ++i) {
    engine().frame();
  }
  renderer().setFramePassObserver(nullptr);
  state.counters["cold_frames"] = cold.frames;
  state.counters["cold_ms"] = cold.milliseconds;
  state.counters["frame_p50_us"] = percentile(frames, 0.5);
  state.counters["frame_p99_us"] = percentile(frames, 0.99);
  state.counters["to_terrain_end_p50_us"] = percentile(meter.times(), 0.5);
  for (std::size_t step = 0; step < FramePassObserver::kTerrainStepCount; ++step) {
    const auto times = meter.stepTimes(static_cast<FramePassObserver::TerrainStep>(step));
    state.counters[std::string(kStepNames[step]) + "_p50_us"] = percentile(times, 0.5);
  }
  state.counters["allocs_per_frame"] =
      frames.empty() ? 0.0 : allocations / static_cast<double>(frames.size());
}
BENCHMARK(BM_TerrainFrame)->Arg(15)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
