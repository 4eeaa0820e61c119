// Where the time and the allocations of a warm Monaco frame go, pass by pass: set-up,
// background, areas, roads and arrows, the 3D composite, the wait for the label jobs, the
// overlay pass and the off-screen finish. The renderer finishes the GL work at every pass
// boundary while observed, so llvmpipe's deferred drawing is billed to the pass that asked
// for it; the observed frame is therefore slower than the frame benchmark's. Allocations
// are counted in every thread of the process, after the views' tiles have settled.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "bench/shared/vxcc/render/frame/FrameViews.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/FramePassObserver.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kFrameLimit = 50;
constexpr int kSettleFrames = 20;

using Clock = std::chrono::steady_clock;

constexpr std::array<const char*, FramePassObserver::kPassCount> kPassNames = {
    "setup", "background", "areas", "roads", "composite3d", "join", "overlay", "finish"};

// Time, allocations and bytes per pass, summed over the observed frames.
class PassMeter : public FramePassObserver {
 public:
  void frameStarted() override {
    ++frames_;
    mark();
  }
  void passEnded(Pass pass) override {
    const Clock::time_point now = Clock::now();
    const std::size_t allocations = allocationCount();
    const std::size_t bytes = allocatedBytes();
    totals_[pass].time += now - lastTime_;
    totals_[pass].allocations += allocations - lastAllocations_;
    totals_[pass].bytes += bytes - lastBytes_;
    mark();
  }

  void report(benchmark::State& state) const {
    if (frames_ == 0) {
      return;
    }
    const auto perFrame = [this](double value) { return value / static_cast<double>(frames_); };
    double allocations = 0.0;
    double bytes = 0.0;
    for (std::size_t pass = 0; pass < kPassCount; ++pass) {
      const Totals& t = totals_[pass];
      const std::string name = kPassNames[pass];
      state.counters[name + "_us"] =
          perFrame(std::chrono::duration<double, std::micro>(t.time).count());
      state.counters[name + "_allocs"] = perFrame(static_cast<double>(t.allocations));
      allocations += static_cast<double>(t.allocations);
      bytes += static_cast<double>(t.bytes);
    }
    state.counters["allocs_per_frame"] = perFrame(allocations);
    state.counters["bytes_per_frame"] = perFrame(bytes);
  }

 private:
  struct Totals {
    Clock::duration time{};
    std::size_t allocations = 0;
    std::size_t bytes = 0;
  };

  void mark() {
    lastTime_ = Clock::now();
    lastAllocations_ = allocationCount();
    lastBytes_ = allocatedBytes();
  }

  std::array<Totals, kPassCount> totals_{};
  std::size_t frames_ = 0;
  Clock::time_point lastTime_;
  std::size_t lastAllocations_ = 0;
  std::size_t lastBytes_ = 0;
};

// The engine of the process over a scratch copy of Monaco, started on first use.
MonacoFrameEngine& engine() {
  static MonacoFrameEngine engine({.name = "frame-passes-bench",
                                   .width = kWidth,
                                   .height = kHeight,
                                   .useWorldTextures = true,
                                   .useGlobe = true});
  return engine;
}

void BM_FramePasses(benchmark::State& state) {
  if (!engine().ready()) {
    state.SkipWithError("the engine did not start on the Monaco data");
    return;
  }
  showFrameView(kFrameViews[state.range(0)]);
  // Warm: every visible tile cached, then frames until the tile threads have settled.
  engine().warmUp(kFrameLimit, std::chrono::milliseconds(0));
  for (int frame = 0; frame < kSettleFrames; ++frame) {
    engine().frame();
  }
  PassMeter meter;
  MonacoFrameEngine::renderer().setFramePassObserver(&meter);
  for (auto _ : state) {
    engine().frame();
  }
  MonacoFrameEngine::renderer().setFramePassObserver(nullptr);
  meter.report(state);
}
BENCHMARK(BM_FramePasses)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
