// The marker's road over the real kit in a headless window of 320 x 480 points at scale 2:
// from a fix given to the device to the first frame presented with the position marker on
// it. The fixes alternate between two places about 850 m apart, both in view at zoom 15,
// so that the position smoother sets the marker at once instead of playing the way between.
// The matcher takes a fix at its next 300 ms step, which dominates.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "bench/TSMapsFramework/TSMaps/View/OfflineKit.h"
#include "platform/location/LocationDevice.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr platform::Rect kFrame{{0, 0}, {320, 480}};
constexpr double kLatitude = 43.7384;
constexpr double kWest = 7.4193;
constexpr double kEast = 7.4299;
constexpr int kFixes = 100;

bool viewComplete() {
  const MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->lastFrame().complete();
}

bool markerAt(double x, double y) {
  double markerX = 0;
  double markerY = 0;
  VXEngineState::instance().renderer->getCCPPositionMercator(markerX, markerY);
  return markerX == x && markerY == y;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

void BM_MarkerRoad(benchmark::State& state) {
  ::setenv("YPK_SOURCE_DIR", YPK_SOURCE_PATH, 0);
  KitBundleFixture bundle;
  platform::MainLoop::bindToCurrentThread();
  platform::Screen::main().setBoundsSize(kFrame.size);
  platform::Screen::main().setScale(2);
  if (!startKitOffline(bundle.root(), YPK_DATA_PATH)) {
    state.SkipWithError("the kit did not start");
    return;
  }
  auto window = std::make_shared<platform::Window>(kFrame);
  window->makeKeyAndVisible();
  auto view = TSMapView::create(kFrame);
  window->addSubview(view);
  view->setVisibleRegion({{kLatitude, (kWest + kEast) / 2}, 15.0f});
  platform::MainLoop::runUntil([] { return viewComplete(); }, 60s);

  std::vector<double> milliseconds;
  for (auto _ : state) {
    for (int i = 0; i < kFixes; ++i) {
      const double longitude = i % 2 == 0 ? kWest : kEast;
      const vec2<double> place = gpsToMercator(longitude, kLatitude);
      const double x = static_cast<int32_t>(place.x);
      const double y = static_cast<int32_t>(place.y);
      const auto start = Clock::now();
      platform::LocationDevice::deliverFix(
          {.latitude = kLatitude, .longitude = longitude, .horizontalAccuracy = 10});
      if (!platform::MainLoop::runUntil([x, y] { return markerAt(x, y); }, 10s)) {
        state.SkipWithError("the marker never reached the fix");
        return;
      }
      const std::uint64_t before = window->displayGeneration();
      platform::MainLoop::runUntil([&] { return window->displayGeneration() > before; }, 10s);
      milliseconds.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      // Off the matcher's beat, as a device's fixes are.
      platform::MainLoop::runFor(std::chrono::milliseconds(37 * (i % 7)));
    }
  }
  state.counters["p50_ms"] = percentile(milliseconds, 0.5);
  state.counters["p99_ms"] = percentile(milliseconds, 0.99);
  state.counters["fixes"] = static_cast<double>(milliseconds.size());
  view->removeFromSuperview();
}
BENCHMARK(BM_MarkerRoad)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
