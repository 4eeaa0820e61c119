// Touch handling of the map's gesture view over the engine started on Monaco, with no
// display link, so that a request draws no frame: what a touch costs up to the request.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>

#include "TSMapsFramework/TSMaps/View/gestures/TSGestureHandlerView.h"
#include "bench/shared/vxcc/render/MonacoFrameEngine.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"

namespace {

struct GestureBenchView {
  GestureBenchView() : engine({"gesture-bench"}) {
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setBoundsSize({320, 480});
    platform::Screen::main().setScale(2);
    VX_SetViewPosition(7.4246, 43.7384, 0, 0);
    VX_SetZoom(16, 0, 0);
    view = TSGestureHandlerView::create({{0, 0}, {320, 480}});
    window = std::make_shared<platform::Window>(platform::Rect{{0, 0}, {320, 480}});
    window->makeKeyAndVisible();
    if (view != nullptr) {
      window->addSubview(view);
      view->setInertiaEnabled(true);
      view->setRotationEnabled(true);
      view->setMapVisible(true);
    }
  }
  bool ready() const { return engine.ready() && view != nullptr; }

  MonacoFrameEngine engine;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TSGestureHandlerView> view;
};

GestureBenchView& bench() {
  static GestureBenchView instance;
  return instance;
}

// Two fingers pinching and turning about the centre, one event per iteration: the toolkit's
// dispatch, the recognisers' look and the view's step, inertia samples and request.
void BM_TwoFingerTouchesMoved(benchmark::State& state) {
  GestureBenchView& b = bench();
  if (!b.ready()) {
    state.SkipWithError("engine or view missing");
    return;
  }
  double time = b.window->lastEventTime() + 1;
  auto fingersAt = [](long step) {
    const double radians = step * 0.5 * std::numbers::pi / 180;
    const double half = 60 + 20 * std::sin(step * 0.05);
    return std::pair<platform::Point, platform::Point>{
        {160 - half * std::cos(radians), 240 - half * std::sin(radians)},
        {160 + half * std::cos(radians), 240 + half * std::sin(radians)}};
  };
  auto [first, second] = fingersAt(0);
  b.window->sendEvent(
      {time, {{1, platform::TouchPhase::Began, first}, {2, platform::TouchPhase::Began, second}}});
  long step = 0;
  for (auto _ : state) {
    ++step;
    time += 0.008;
    std::tie(first, second) = fingersAt(step);
    b.window->sendEvent(
        {time,
         {{1, platform::TouchPhase::Moved, first}, {2, platform::TouchPhase::Moved, second}}});
  }
  b.window->sendEvent(
      {time + 0.01,
       {{1, platform::TouchPhase::Ended, first}, {2, platform::TouchPhase::Ended, second}}});
}
BENCHMARK(BM_TwoFingerTouchesMoved)->Unit(benchmark::kMicrosecond);

// One finger's touch-down handed to the view: the three animation stops, the reset and the
// first inertia sample.
void BM_TouchBegan(benchmark::State& state) {
  GestureBenchView& b = bench();
  if (!b.ready()) {
    state.SkipWithError("engine or view missing");
    return;
  }
  const auto touch =
      std::make_shared<platform::Touch>(7, b.window.get(), platform::Point{160, 240}, 1.0, 1);
  const platform::TouchEvent event(1.0, {touch});
  const platform::TouchSet touches{touch};
  for (auto _ : state) {
    b.view->touchesBegan(touches, event);
  }
}
BENCHMARK(BM_TouchBegan)->Unit(benchmark::kMicrosecond);

}  // namespace
