#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "tests/TSMapsFramework/TSMaps/Routing/MonacoRouteState.h"

// One route-state report through the status updater, end to end: the engine's record
// copied to the navigation queue, the eighteen updates and the advice objects there, and
// the delegate calls it queues on the main queue, run. Reports come about once a second.

namespace {

// Hears every navigation call and does nothing with it.
class ListeningDelegate : public TSNavigationDelegate {
 public:
  bool respondsTo(Method /*method*/) const override { return true; }
};

// Arg 0: the same state every time; 1: distances, speeds and the street type change with
// every report.
void BM_RouteStateReport(benchmark::State& state) {
  static const bool bound = (platform::MainLoop::bindToCurrentThread(), true);
  benchmark::DoNotOptimize(bound);
  const bool changing = state.range(0) != 0;
  auto listener = std::make_shared<ListeningDelegate>();
  const std::shared_ptr<TSRoutingService> service = TSRoutingService::sharedInstance();
  auto updater = TSNavigationStatusUpdater::create();
  updater->startUpdatingRouteStatus(*TSNavigationSettings::navigationSettings());
  updater->setDelegate(listener);
  VXRouteState record = monacoRouteState();
  int64_t report = 0;
  const std::size_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    if (changing) {
      record.distanceToDestination -= 1.0;
      record.currentSpeed = 10.0 + static_cast<double>(report % 7);
      record.currentAdvice.distanceToManeuver = 300 - static_cast<int32_t>(report % 300);
      record.currentAdvice.maneuverRoadType = static_cast<int32_t>(report % 2);
    }
    ++report;
    VXCallbackRegistry::instance().invoke<VXRouteStateCallback>(kRouteStateSlot, record);
    updater->navigationDispatchQueue()->sync([] {});
    while (platform::MainLoop::runOnce() > 0) {
    }
  }
  state.counters["allocations_per_report"] =
      static_cast<double>(allocationCount() - allocationsBefore) /
      static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  updater->stopUpdatingRouteStatus();
}
BENCHMARK(BM_RouteStateReport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
