// The advisor along whole routes, over an engine started without drawing on a scratch copy of
// the compiled Monaco (YPK_DATA_DIR; skipped when it is missing) with the kit bundle's American
// English sound files: the demo route across Monaco the route manager computes, and a long
// made-up route of 5,000 items with 300 turns.
//
// "advance": one matched position after another along the route's points, each made the
// route's current item as route following does, then updateAdviceOnRoute timed alone; the
// 50th and 99th percentile in microseconds, the heap allocations per call (the matcher
// steps every 300 ms) and the advice sent per walk. "generate": generateAdviceForRoute for the whole route (ms).
// "list": VX_GetAdviceList of the Monaco route with its crossing pictures, per advice (ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "app/demo/RouteDemo.h"
#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "bench/shared/vxcc/router/manager/ManagerBench.h"
#include "shared/vxcc/advice/AdviceRouteSource.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/VXAdviceInfoExport.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/advice/RouteFixture.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

using manager_bench::Clock;
using manager_bench::manager;
using manager_bench::percentile;

const std::string kBundle = YPK_ADVISOR_CONFIGS;

constexpr int kOnBoard = 1;
constexpr int kPointsAndItems = 1 | 2;
constexpr int kMetres = 2;

// The long route: items of about 50 m, a right or left turn into a new street after every
// 16 or 17 of them, with the road straight on allowed at each turn.
constexpr int kLongRouteItems = 5000;
constexpr int kLongRouteTurns = 300;
constexpr int32_t kItemUnits = 42;

enum RouteKind : int64_t { kMonaco = 0, kLongRoute = 1 };

struct Routes {
  std::shared_ptr<CRoute> monaco;
  int monacoId = 0;
  std::shared_ptr<CRoute> longRoute;
};

// A staircase heading east and south by turns.
std::shared_ptr<CRoute> makeLongRoute() {
  RouteFixture fixture;
  MercatorPosition at = RouteFixture::at(0, 0);
  bool east = true;
  int leg = 0;
  for (int index = 0; index < kLongRouteItems; ++index) {
    // The leg this item belongs to, spreading the turns evenly over the items.
    const int itemLeg = index * (kLongRouteTurns + 1) / kLongRouteItems;
    const bool turns = itemLeg != leg;
    if (turns) {
      leg = itemLeg;
      east = !east;
    }
    const MercatorPosition end = east ? MercatorPosition{at.x + kItemUnits, at.y}
                                      : MercatorPosition{at.x, at.y + kItemUnits};
    RouteItem& item = fixture.item({at, end});
    item.setName("Street " + std::to_string(leg));
    if (turns) {
      // The way the route came, straight on.
      const MercatorPosition straight = east ? MercatorPosition{at.x, at.y + kItemUnits}
                                             : MercatorPosition{at.x + kItemUnits, at.y};
      RouteFixture::allowed(item, {straight});
    }
    at = end;
  }
  fixture.finish();
  return fixture.route;
}

// The advice sent through the new-advice slot.
std::atomic<int> adviceSent{0};

void onNewAdvice(const std::vector<std::string>& /*tokens*/, int /*flag*/,
                 const std::string& /*text*/) {
  ++adviceSent;
}

// The long route offered to the advisor as the route manager offers its current route.
class LongRouteSource : public AdviceRouteSource {
 public:
  explicit LongRouteSource(std::shared_ptr<CRoute> route) : route_(std::move(route)) {}
  bool tryCurrentRoute(std::shared_ptr<CRoute>& route) override {
    route = route_;
    return true;
  }

 private:
  std::shared_ptr<CRoute> route_;
};

// The engine over a copy of Monaco with the bundle's sound files, and both routes, once per
// process.
const Routes* routes() {
  static MonacoMapCopy monaco;
  static Routes made;
  static const bool ready = [] {
    if (!monaco.available()) {
      return false;
    }
    monaco.parameters.advisor.adviceResourcePath = kBundle + "/Languages/en_us/advisor_configfiles";
    monaco.parameters.advisor.adviceConfigPath = kBundle;
    monaco.parameters.advisor.adviceLanguage = "en_us";
    monaco.parameters.advisor.distanceUnit = kMetres;
    if (!manager_bench::startEngine(monaco.parameters, monaco.scratch())) {
      return false;
    }
    manager_bench::Completions::instance().listen();
    VX_SetRouteLongLat(kDemoRouteStart.longitude, kDemoRouteStart.latitude,
                       kDemoRouteDestination.longitude, kDemoRouteDestination.latitude, kOnBoard,
                       kRouteModeCarFastest, kPointsAndItems, false, VXRouteRequestOptions{});
    manager_bench::Completions::Report report;
    if (!manager_bench::Completions::instance().waitFor(0, -1, report) ||
        manager().findRoute(report.routeId, made.monaco) != RouteManager::kAnswerDone ||
        made.monaco == nullptr) {
      return false;
    }
    made.monacoId = report.routeId;
    made.longRoute = makeLongRoute();
    return true;
  }();
  return ready ? &made : nullptr;
}

const std::shared_ptr<CRoute>& routeOf(const Routes& made, int64_t kind) {
  return kind == kMonaco ? made.monaco : made.longRoute;
}

void BM_Advance(benchmark::State& state) {
  const Routes* made = routes();
  if (made == nullptr) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const std::shared_ptr<CRoute>& route = routeOf(*made, state.range(0));
  std::vector<std::shared_ptr<RouteItem>> items;
  {
    std::shared_lock reading(route->lock);
    items = route->items;
  }
  TsAdvisor& advisor = *currentAdvisor();
  // The Monaco route is the route manager's current one; the long route is offered alone.
  LongRouteSource longRoute(made->longRoute);
  AdviceRouteSource* const engineSource =
      state.range(0) == kLongRoute ? advisor.routeManager.exchange(&longRoute) : nullptr;
  VX_SetSignalNewAdviceCallback(&onNewAdvice);
  adviceSent = 0;
  std::vector<double> calls;
  std::size_t allocations = 0;
  for (auto _ : state) {
    // Each walk follows the route from its start as a new route.
    advisor.resetAdvice();
    advisor.onRouteAcknowledged();
    Clock::duration walk{};
    for (const std::shared_ptr<RouteItem>& item : items) {
      manager().setFollowedItem(route, item);
      for (const MercatorPosition& point : item->points) {
        const std::size_t allocationsBefore = allocationCount();
        const Clock::time_point start = Clock::now();
        advisor.updateAdviceOnRoute(point.x, point.y);
        const Clock::duration took = Clock::now() - start;
        allocations += allocationCount() - allocationsBefore;
        walk += took;
        calls.push_back(manager_bench::microseconds(took));
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(walk).count());
  }
  advisor.resetAdvice();
  if (engineSource != nullptr) {
    advisor.routeManager = engineSource;
  }
  VX_SetSignalNewAdviceCallback(nullptr);
  state.counters["advice_sent"] =
      static_cast<double>(adviceSent.load()) / static_cast<double>(state.iterations());
  state.counters["positions"] =
      static_cast<double>(calls.size()) / static_cast<double>(state.iterations());
  state.counters["advance_p50_us"] = percentile(calls, 0.5);
  state.counters["advance_p99_us"] = percentile(calls, 0.99);
  state.counters["allocations_per_call"] =
      calls.empty() ? 0.0 : static_cast<double>(allocations) / static_cast<double>(calls.size());
}
BENCHMARK(BM_Advance)
    ->ArgName("route")
    ->Arg(kMonaco)
    ->Arg(kLongRoute)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GenerateAdviceForRoute(benchmark::State& state) {
  const Routes* made = routes();
  if (made == nullptr) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const std::shared_ptr<CRoute>& route = routeOf(*made, state.range(0));
  TsAdvisor& advisor = *currentAdvisor();
  std::size_t advice = 0;
  for (auto _ : state) {
    advisor.generateAdviceForRoute(route.get(), false);
    state.PauseTiming();
    {
      std::lock_guard guard(advisor.mutex);
      advice = advisor.adviceList.size();
    }
    advisor.resetAdvice();
    state.ResumeTiming();
  }
  state.counters["advice"] = static_cast<double>(advice);
}
BENCHMARK(BM_GenerateAdviceForRoute)
    ->ArgName("route")
    ->Arg(kMonaco)
    ->Arg(kLongRoute)
    ->Unit(benchmark::kMillisecond);

void BM_AdviceListWithPictures(benchmark::State& state) {
  const Routes* made = routes();
  if (made == nullptr) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  std::vector<VXAdviceInfoExport> advice;
  std::size_t pictures = 0;
  double perAdvice = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    VX_GetAdviceList(made->monacoId, &advice);
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (advice.empty()) {
      state.SkipWithError("the demo route has no advice");
      return;
    }
    perAdvice += manager_bench::microseconds(took) / 1000.0 / static_cast<double>(advice.size());
    pictures = 0;
    for (const VXAdviceInfoExport& each : advice) {
      pictures += each.visualAdviceFile.empty() ? 0 : 1;
    }
  }
  state.counters["advice"] = static_cast<double>(advice.size());
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["ms_per_advice"] = perAdvice / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AdviceListWithPictures)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
