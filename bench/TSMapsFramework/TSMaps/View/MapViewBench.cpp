// The map view over the real kit in a headless window of 320 x 480 points at scale 2: a
// view's way to its first settled frame (the first view of the process sets the engine
// up: the cold start runs first), frames while a finger pans, a view at rest, and a stop
// and start of rendering. The kit starts once per process, offline on a copy of the
// compiled Monaco version.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "bench/TSMapsFramework/TSMaps/View/OfflineKit.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr platform::Rect kFrame{{0, 0}, {320, 480}};
constexpr platform::Rect kTallFrame{{0, 0}, {320, 568}};
constexpr double kScale = 2;
constexpr std::chrono::milliseconds kQuietTime{500};
const TSCoordinateRegion kHarbour{{43.7384, 7.4246}, 16.0f};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every visible tile of the last frame came from its cache.
bool viewComplete() {
  const MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->lastFrame().complete();
}

// The kit started offline with a window on the main thread; the views are the benchmarks'.
struct KitWindow {
  KitWindow() {
    // Where the tests find the kit's bundle and their fonts, unless the caller said.
    ::setenv("YPK_SOURCE_DIR", YPK_SOURCE_PATH, 0);
    ::setenv("FONTCONFIG_FILE", YPK_SOURCE_PATH "/tests/platform/ui/fonts.conf", 0);
    bundle = std::make_unique<KitBundleFixture>();
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setBoundsSize(kFrame.size);
    platform::Screen::main().setScale(kScale);
    started = startKitOffline(bundle->root(), YPK_DATA_PATH);
    window = std::make_shared<platform::Window>(kFrame);
    window->makeKeyAndVisible();
  }

  // Frames presented since the last call: each present marks the map view for display.
  int takeFrames() {
    const std::uint64_t now = window->displayGeneration();
    const auto frames = static_cast<int>(now - generation_);
    generation_ = now;
    return frames;
  }

  // Pumps until a frame shows every visible tile; the ms that took, or a negative number
  // after 60 s.
  double untilCompleteFrame() {
    const auto start = Clock::now();
    takeFrames();
    const bool done =
        platform::MainLoop::runUntil([this] { return takeFrames() > 0 && viewComplete(); }, 60s);
    return done ? millisecondsSince(start) : -1;
  }

  // Pumps until the view is complete and no frame came for kQuietTime.
  bool settle() {
    const auto start = Clock::now();
    auto lastFrame = start;
    takeFrames();
    while (Clock::now() - start < 60s) {
      platform::MainLoop::runFor(20ms);
      const auto now = Clock::now();
      if (takeFrames() > 0) {
        lastFrame = now;
      }
      if (viewComplete() && now - lastFrame >= kQuietTime) {
        return true;
      }
    }
    return false;
  }

  // A map view in the window over the harbour, settled.
  std::shared_ptr<TSMapView> settledView(const platform::Rect& frame) {
    auto view = TSMapView::create(frame);
    if (view == nullptr) {
      return nullptr;
    }
    window->addSubview(view);
    view->setVisibleRegion(kHarbour);
    return settle() ? view : nullptr;
  }

  std::unique_ptr<KitBundleFixture> bundle;
  std::shared_ptr<platform::Window> window;
  bool started = false;

 private:
  std::uint64_t generation_ = 0;
};

KitWindow& kit() {
  static KitWindow instance;
  return instance;
}

// From TSMapView::create to the first frame showing every visible tile. The first view of
// the process runs the engine's one-time set-up and finds no tile built (cold); a second
// view over the same place finds the engine set up and its tiles cached (warm).
void BM_MapViewToFirstSettledFrame(benchmark::State& state) {
  KitWindow& k = kit();
  if (!k.started) {
    state.SkipWithError("the kit did not start");
    return;
  }
  std::shared_ptr<TSMapView> first;
  if (state.range(0) == 1) {
    // A first view, so that the measured one is a second view.
    first = k.settledView(kFrame);
    if (first == nullptr) {
      state.SkipWithError("the first view did not settle");
      return;
    }
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto view = TSMapView::create(kFrame);
    if (view == nullptr) {
      state.SkipWithError("no map view");
      return;
    }
    k.window->addSubview(view);
    view->setVisibleRegion(kHarbour);
    const double waited = k.untilCompleteFrame();
    const double took = millisecondsSince(start);
    if (waited < 0) {
      state.SkipWithError("the view never completed");
      return;
    }
    state.SetIterationTime(took / 1000);
    total += took;
    view->removeFromSuperview();
    k.settle();
  }
  if (first != nullptr) {
    first->removeFromSuperview();
  }
  state.counters["ms"] = total / static_cast<double>(state.iterations());
}
// Cold first: the engine's set-up happens once per process.
BENCHMARK(BM_MapViewToFirstSettledFrame)
    ->ArgName("warm")
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapViewToFirstSettledFrame)
    ->ArgName("warm")
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One finger panning the settled view at zoom 16 for 2 s of moves at 60 Hz, twice: first
// drawn by the view's own display link (frames per second as they come), then with the
// link off and each move followed by one frame drawn step by step, so that the frame
// splits into the engine (transform and render, GL work finished), the present (resolve,
// readback and conversion) and the window composite. Arguments: antialiasing forced on
// while moving (0/1) and the view's height in points.
void BM_PanFrames(benchmark::State& state) {
  KitWindow& k = kit();
  if (!k.started) {
    state.SkipWithError("the kit did not start");
    return;
  }
  const bool forceAntiAlias = state.range(0) == 1;
  const platform::Rect frame = state.range(1) == 568 ? kTallFrame : kFrame;
  platform::Screen::main().setBoundsSize(frame.size);
  k.window = std::make_shared<platform::Window>(frame);
  k.window->makeKeyAndVisible();
  auto mapView = k.settledView(frame);
  if (mapView == nullptr) {
    state.SkipWithError("the view did not settle");
    return;
  }
  mapView->settings()->setInertiaEnabled(false);
  TSVectorMapView& view = *mapView->vectorMapView();
  platform::TouchSynthesizer fingers(*k.window);
  constexpr int kMoves = 120;
  constexpr double kSeconds = 2.0;
  // Along the coast from the harbour towards the east, the same ground for every argument.
  const platform::Point from{300, 150};
  const platform::Point to{20, 330};

  double framesPerSecond = 0;
  double engineMs = 0;
  double presentMs = 0;
  double compositeMs = 0;
  long splitFrames = 0;
  for (auto _ : state) {
    mapView->setVisibleRegion(kHarbour);
    k.settle();
    fingers.setPacer([&](double seconds) {
      if (forceAntiAlias) {
        view.setActiveAntiAlias(true);
      }
      platform::MainLoop::runFor(
          std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    });
    k.takeFrames();
    const auto start = Clock::now();
    fingers.pan(from, to, kMoves, kSeconds, 1, 0);
    const int frames = k.takeFrames();
    framesPerSecond += frames / std::chrono::duration<double>(Clock::now() - start).count();

    mapView->setVisibleRegion(kHarbour);
    k.settle();
    view.cancelDisplayLink();
    fingers.setPacer([&](double seconds) {
      const auto moveStart = Clock::now();
      if (forceAntiAlias) {
        view.setActiveAntiAlias(true);
      }
      if (!view.setFramebuffer()) {
        return;
      }
      auto at = Clock::now();
      VX_SetViewport(0, 0, static_cast<int>(frame.size.width * kScale),
                     static_cast<int>(frame.size.height * kScale));
      VX_Transform(view.panX(), view.panY(), view.scale(), view.rotation());
      VX_Render(1);
      view.finishRendering();
      engineMs += millisecondsSince(at);
      at = Clock::now();
      view.presentFramebuffer();
      presentMs += millisecondsSince(at);
      at = Clock::now();
      benchmark::DoNotOptimize(platform::renderWindow(*k.window, kScale));
      compositeMs += millisecondsSince(at);
      view.setPanX(0);
      view.setPanY(0);
      view.setScale(1);
      view.setRotation(0);
      ++splitFrames;
      // The rest of the move's time, with the engine's tile loading answered meanwhile.
      const auto left = std::chrono::duration<double>(seconds) - (Clock::now() - moveStart);
      platform::MainLoop::runFor(left.count() > 0
                                     ? std::chrono::duration_cast<platform::Duration>(left)
                                     : platform::Duration::zero());
    });
    fingers.pan(from, to, kMoves, kSeconds, 1, 0);
    view.reloadDisplayLink();
    fingers.setPacer(nullptr);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["frames_per_s"] = framesPerSecond / runs;
  state.counters["engine_ms"] = splitFrames > 0 ? engineMs / splitFrames : 0;
  state.counters["present_ms"] = splitFrames > 0 ? presentMs / splitFrames : 0;
  state.counters["composite_ms"] = splitFrames > 0 ? compositeMs / splitFrames : 0;
  mapView->removeFromSuperview();
  platform::Screen::main().setBoundsSize(kFrame.size);
  k.window = std::make_shared<platform::Window>(kFrame);
  k.window->makeKeyAndVisible();
}
BENCHMARK(BM_PanFrames)
    ->ArgNames({"antialias", "height"})
    ->Args({0, 480})
    ->Args({1, 480})
    ->Args({0, 568})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A settled view left alone for 5 s: the frames drawn (none expected) and the main
// thread's CPU time meanwhile.
void BM_AtRest(benchmark::State& state) {
  KitWindow& k = kit();
  if (!k.started) {
    state.SkipWithError("the kit did not start");
    return;
  }
  auto mapView = k.settledView(kFrame);
  if (mapView == nullptr) {
    state.SkipWithError("the view did not settle");
    return;
  }
  int frames = 0;
  double cpuMs = 0;
  for (auto _ : state) {
    k.takeFrames();
    const double cpu = threadCpuSeconds();
    platform::MainLoop::runFor(5s);
    cpuMs += (threadCpuSeconds() - cpu) * 1000;
    frames += k.takeFrames();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / runs;
  state.counters["main_cpu_ms"] = cpuMs / runs;
  mapView->removeFromSuperview();
}
BENCHMARK(BM_AtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rendering stopped and started again on a settled view: the settings saved, and the 29
// engine-side settings with the region and bearing given back to the engine.
void BM_StopAndStartRendering(benchmark::State& state) {
  KitWindow& k = kit();
  if (!k.started) {
    state.SkipWithError("the kit did not start");
    return;
  }
  auto mapView = k.settledView(kFrame);
  if (mapView == nullptr) {
    state.SkipWithError("the view did not settle");
    return;
  }
  TSVectorMapView& view = *mapView->vectorMapView();
  for (auto _ : state) {
    view.stopRendering();
    view.startRendering();
    state.PauseTiming();
    k.settle();
    state.ResumeTiming();
  }
  mapView->removeFromSuperview();
}
BENCHMARK(BM_StopAndStartRendering)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
