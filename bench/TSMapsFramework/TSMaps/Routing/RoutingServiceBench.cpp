// The routing service over the real kit, started once per process offline on the compiled
// Monaco data: the advice list of the demo route across Monaco, and the junction picture of
// a turn drawn into the documents folder.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteInformation.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingDelegate.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "app/demo/RouteDemo.h"
#include "bench/TSMapsFramework/TSMaps/View/OfflineKit.h"
#include "platform/runloop/MainLoop.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

namespace {

using namespace std::chrono_literals;

// Delegate that keeps the information of the finished route calculation; it reports handling only
// that one callback, and the route field stays null until that callback arrives.
class RouteWaiter : public TSRoutingDelegate {
 public:
  bool respondsTo(Method method) const override {
    return method == Method::DidFinishRouteCalculationWithInfo;
  }
  void routingServiceDidFinishRouteCalculationWithInfo(
      TSRoutingService&, const std::shared_ptr<TSRouteInformation>& information) override {
    // The change from null to set is the condition serviceWithDemoRoute polls while it pumps the
    // main loop.
    route = information;
  }
  std::shared_ptr<TSRouteInformation> route;
};

// The kit with the demo route computed, or none when it could not be had.
std::shared_ptr<TSRoutingService> serviceWithDemoRoute() {
  // A function-local static, so the set-up, route calculation and wait run once per process on the
  // first call; a null result from a failed step is kept as well, and each later benchmark then
  // skips without trying again.
  static const std::shared_ptr<TSRoutingService> service = [] {
    ::setenv("YPK_SOURCE_DIR", YPK_SOURCE_PATH, 0);
    // Static so the bundle folder lives as long as the cached service started on it.
    static KitBundleFixture bundle;
    // The built routing data go into the bundle's map resources before the kit starts;
    // overwrite_existing lets an earlier copy be replaced.
    std::filesystem::copy(YPK_BUILT_ROUTING, bundle.mapResources() / "Routing",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // Bound before the start, since the wait below pumps this thread's main loop.
    platform::MainLoop::bindToCurrentThread();
    if (!startKitOffline(bundle.root(), YPK_DATA_PATH)) {
      return std::shared_ptr<TSRoutingService>();
    }
    auto routing = TSRoutingService::sharedInstance();
    auto waiter = std::make_shared<RouteWaiter>();
    // The waiter is installed before calculateRoute so the finish callback has a receiver.
    routing->setRoutingDelegate(waiter);
    auto settings = TSRouteSettings::routeSettings();
    settings->setStartCoordinate({kDemoRouteStart.latitude, kDemoRouteStart.longitude});
    settings->setDestinationCoordinate(
        {kDemoRouteDestination.latitude, kDemoRouteDestination.longitude});
    settings->setRouteConnectionMode(TSRouteConnectionModeOffline);
    settings->setRouteMode(TSRouteModeCarFastest);
    routing->calculateRoute(*settings);
    // Pumps for up to 120 s; a timeout gives the null service rather than one without a route.
    if (!platform::MainLoop::runUntil([&] { return waiter->route != nullptr; }, 120s)) {
      return std::shared_ptr<TSRoutingService>();
    }
    return routing;
  }();
  return service;
}

// Times building the advice list of the computed route with distance format 0; the advice counter
// is the list length from the last iteration.
void BM_AdviceListOfTheDemoRoute(benchmark::State& state) {
  const auto service = serviceWithDemoRoute();
  if (service == nullptr) {
    state.SkipWithError("no demo route");
    return;
  }
  size_t advice = 0;
  for (auto _ : state) {
    advice = service->routeAdviceListWithDistanceFormat(0).size();
    benchmark::DoNotOptimize(advice);
  }
  state.counters["advice"] = static_cast<double>(advice);
}
BENCHMARK(BM_AdviceListOfTheDemoRoute)->Unit(benchmark::kMillisecond);

// Times drawing the junction picture for a hand-made turn with route angle 90 and allowed angles
// -90 and 0; the colours are set once outside the loop so every iteration draws the same picture.
void BM_VisualAdviceImage(benchmark::State& state) {
  const auto service = serviceWithDemoRoute();
  if (service == nullptr) {
    state.SkipWithError("no demo route");
    return;
  }
  TSRouteAdvice turn;
  turn.setVisualAdviceFile("firstVisualAdvisorImage.png");
  auto crossing = std::make_shared<TSCrossingDescriptor>();
  crossing->setRouteAngle(90.0f);
  crossing->setAllowedRoutesAngles({-90.0f, 0.0f});
  turn.setCrossingDescriptor(crossing);
  const auto colors = TSVisualAdviceConfiguration::visualAdviceColor();
  colors->setRouteStreetColor(platform::Color{1, 0, 0, 1});
  colors->setBackgroundColor(platform::Color{1, 1, 1, 1});
  for (auto _ : state) {
    const auto image = service->visualAdviceImageForRouteAdvice(turn, *colors);
    // A null picture ends the benchmark with an error at the first iteration that fails.
    if (image == nullptr) {
      state.SkipWithError("no picture drawn");
      return;
    }
  }
}
BENCHMARK(BM_VisualAdviceImage)->Unit(benchmark::kMillisecond);

}  // namespace
