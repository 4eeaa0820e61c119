// The walked trail drawn in whole Monaco frames through the flat interface at 640 x 960,
// screen scale 2, zoom 17 over the longest footway of the data, tiles warm: a 2,000-point walk
// along it in 10 segments, drawn as a line, as dots and in pedestrian mode, beside the same
// frame without the trail. Frame times are measured on the GL thread with the frame's GL work
// finished, and the overlay pass, which draws the trail, apart: while observed the renderer
// finishes the GL work at every pass end, so the pass is billed its own drawing. Draw calls
// are the frame's count. The trail's share of each is the difference to the frame without
// it. Pedestrian drawings are built at the first frame and only drawn after.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "bench/shared/vxcc/overlays/trail/MonacoWalks.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/overlays/VXTrailInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/FrameCounters.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr float kZoom = 17.0f;
constexpr std::size_t kWalkPoints = 2000;
constexpr std::size_t kSegments = 10;

enum Mode : int { kNoTrail, kLine, kDots, kPedestrian };

using Clock = std::chrono::steady_clock;

// The last frame's overlay pass time.
class OverlayPassTimer : public FramePassObserver {
 public:
  void frameStarted() override { passStart_ = Clock::now(); }
  void passEnded(Pass pass) override {
    const Clock::time_point now = Clock::now();
    if (pass == kOverlay) {
      seconds_ = std::chrono::duration<double>(now - passStart_).count();
    }
    passStart_ = now;
  }
  double seconds() const { return seconds_; }

 private:
  Clock::time_point passStart_;
  double seconds_ = 0.0;
};

// The engine of the process, started on first use and kept to the end.
MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine(
      {.name = "trail-frame-bench", .width = kWidth, .height = kHeight, .cacheSize = 64u << 20});
  return engine;
}

// The view over the footway's middle, framed until its tiles are built, with the walk
// recorded in its segments; false when the data is missing or the tiles never came.
bool showTrailView() {
  const MonacoWalks& walks = MonacoWalks::instance();
  if (!engine().ready() || !walks.loaded) {
    return false;
  }
  const vec2<double>& middle = walks.longestFootway[walks.longestFootway.size() / 2];
  const vec2<double> gps = mercatorToGPS(middle.x, middle.y);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetViewPosition(gps.x, gps.y, 0, 0);
  // The tiles are built on the engine's threads, which a loaded machine slows down: up to
  // about two minutes.
  if (engine().warmUp(3000, std::chrono::milliseconds(40)) == 0) {
    return false;
  }
  PedestrianTrail& trail = MonacoFrameEngine::renderer().pedestrianTrail();
  const std::vector<vec2<double>> walk = walkAlong(walks.longestFootway, kWalkPoints);
  const std::size_t perSegment = walk.size() / kSegments;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (i > 0 && i % perSegment == 0) {
      trail.startSegment(1);
    }
    trail.addPosition(walk[i].x, walk[i].y);
  }
  return trail.segments.size() == kSegments;
}

bool ready() {
  static const bool ready = showTrailView();
  return ready;
}

void drawTrailAs(Mode mode) {
  static constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  VX_SetShowTrail(mode == kNoTrail ? 0 : 1);
  VX_SetPedestrianTrail(mode == kPedestrian ? 1 : 0, 3);
  if (mode == kDots) {
    VX_SetTrailType(1, kBlue, 6);
  } else {
    VX_SetTrailType(0, kRed, 4);
  }
}

// Argument: the mode, none, line, dots or pedestrian.
void BM_TrailFrame(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("the engine, the Monaco data or the footway view is missing");
    return;
  }
  drawTrailAs(static_cast<Mode>(state.range(0)));
  // The first frame builds the pedestrian drawings; a few more settle the caches.
  for (int frame = 0; frame < 5; ++frame) {
    engine().finishedFrame();
  }
  FrameCounters& counters = FrameCounters::instance();
  OverlayPassTimer overlay;
  MonacoFrameEngine::renderer().setFramePassObserver(&overlay);
  std::vector<double> times;
  std::vector<double> overlayTimes;
  uint64_t drawCalls = 0;
  uint64_t elements = 0;
  for (auto _ : state) {
    counters.reset();
    const double seconds = engine().finishedFrame();
    drawCalls += counters.drawCalls.load(std::memory_order_relaxed);
    elements += counters.elements.load(std::memory_order_relaxed);
    times.push_back(seconds);
    overlayTimes.push_back(overlay.seconds());
    state.SetIterationTime(seconds);
  }
  MonacoFrameEngine::renderer().setFramePassObserver(nullptr);
  std::sort(times.begin(), times.end());
  std::sort(overlayTimes.begin(), overlayTimes.end());
  const auto frames = static_cast<double>(times.size());
  state.counters["p50_us"] = times[times.size() / 2] * 1e6;
  state.counters["overlay_pass_p50_us"] = overlayTimes[overlayTimes.size() / 2] * 1e6;
  state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls) / frames;
  state.counters["elements_per_frame"] = static_cast<double>(elements) / frames;
  state.counters["trail_segments"] = static_cast<double>(kSegments);
}
BENCHMARK(BM_TrailFrame)
    ->Arg(kNoTrail)
    ->Arg(kLine)
    ->Arg(kDots)
    ->Arg(kPedestrian)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
