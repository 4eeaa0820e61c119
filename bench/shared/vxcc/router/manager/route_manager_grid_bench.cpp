// The route manager of an engine started on the compiled street grid (StreetGrid.h), without
// drawing.
//
// Command to route-complete: the grid route of the manager checks (GridManager.h) by car,
// posted as a new computation, timed from the command to the host's final route-complete
// report on the routing thread. Each route alternates with the same input through RouteOnboard
// alone, on a solver of the manager's kind over the same map: "route_p50_us"/"route_p99_us"
// are the command's percentiles, "onboard_p50_us"/"onboard_p99_us" those of RouteOnboard
// alone, and "beyond_p50_us"/"beyond_p99_us" those of each command's time less the
// RouteOnboard before it: the manager's share (its thread's wake-up, the route's object and
// folder, the replaced route's folder removed, exposing, signalling). With a second thread
// (rerouting:1) a matcher stand-in posts reroutes from the grid's north-west corner without
// pause while the command is under way: the routing thread refuses them while the new
// computation runs, so what they add is the manager's mutex shared with them;
// "reroutes_per_route" counts those posted.
//
// Online command to route-complete: the same route asked in connection mode 0 from the route
// server stand-in, whose answer holds only its totals, timed from the command to the final
// report (the GET over loopback, reading the answer, finishing and signalling the route):
// "online_p50_us"/"online_p99_us".
//
// Lookups on a 10,000-element route: the grid route grown in place, under its write lock, to
// 10,000 elements by repeating its own (each copy going on where the one before ended, with
// its Mercator points), read back through VX_GetRouteByUniqueIdAsGPSPoints and
// VX_GetRouteSummary; the summary kept from the call before, and built again over every
// element (rebuilt:1).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/shared/vxcc/router/manager/ManagerBench.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tests/shared/vxcc/router/manager/GridManager.h"

namespace {

using manager_bench::Clock;
using manager_bench::Completions;
using manager_bench::manager;
using manager_bench::microseconds;
using manager_bench::percentile;

constexpr std::size_t kLongRouteElements = 10000;

// The engine over the grid, once per process.
bool engineStarted() {
  static const bool started = [] {
    static ScratchFolder scratch;
    if (!grid_solver::grid().compiled) {
      return false;
    }
    VXInitParameters parameters;
    parameters.dataPaths[0] = grid_solver::grid().dataPath;
    if (!manager_bench::startEngine(parameters, scratch)) {
      return false;
    }
    Completions::instance().listen();
    return true;
  }();
  return started;
}

SRouteManagerInput gridRoute() {
  return grid_manager::routeInput(kRouteModeCarFastest);
}

// Posts the grid route and waits for its report; false when none comes.
bool routeOnce(Completions::Report& report) {
  manager_bench::waitUntilIdle(manager());
  const std::size_t seen = Completions::instance().count();
  manager().startNewComputation(gridRoute());
  return Completions::instance().waitFor(seen, -1, report);
}

// Arguments: a second thread posting reroutes (1) or none (0).
void BM_CommandToRouteComplete(benchmark::State& state) {
  Completions::Report first;
  if (!engineStarted() || !routeOnce(first)) {
    state.SkipWithError("the grid or its engine is missing, or the grid route failed");
    return;
  }
  const bool rerouting = state.range(0) != 0;
  const SRouteManagerInput input = gridRoute();
  const auto solver = manager_bench::managerKindSolver(grid_solver::grid().router);
  // The matcher stand-in posts only once the command is posted and until it is reported, so
  // that no rerouting it starts runs into the next command.
  std::atomic<bool> underWay{false};
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> reroutes{0};
  std::thread matcher;
  if (rerouting) {
    const street_grid::Place corner = street_grid::junction(street_grid::kSize - 1, 0);
    matcher = std::thread([&, corner] {
      const SegmentForMatching noSegment;
      while (!done.load()) {
        if (!underWay.load()) {
          std::this_thread::yield();
          continue;
        }
        manager().requestRerouting(static_cast<float>(corner.longitude),
                                   static_cast<float>(corner.latitude), noSegment, nullptr, 0,
                                   nullptr);
        reroutes.fetch_add(1);
      }
    });
  }
  std::vector<double> routeTimes;
  std::vector<double> onboardTimes;
  std::vector<double> beyondTimes;
  for (auto _ : state) {
    manager_bench::waitUntilIdle(manager());
    CRoute alone(0, "");
    const Clock::time_point onboardStart = Clock::now();
    solver->RouteOnboard(input, alone, false);
    onboardTimes.push_back(microseconds(Clock::now() - onboardStart));

    manager_bench::waitUntilIdle(manager());
    const std::size_t seen = Completions::instance().count();
    const Clock::time_point posted = Clock::now();
    manager().startNewComputation(input);
    underWay.store(true);
    // A rerouting taken between the route's exposure and its report is reported with its own
    // length: the grid route's length picks the route's report.
    Completions::Report report;
    const bool arrived = Completions::instance().waitFor(seen, first.distance, report);
    underWay.store(false);
    if (!arrived) {
      state.SkipWithError("no report of the grid route");
      break;
    }
    routeTimes.push_back(microseconds(report.at - posted));
    beyondTimes.push_back(routeTimes.back() - onboardTimes.back());
    state.SetIterationTime(routeTimes.back() / 1e6);
  }
  done.store(true);
  if (matcher.joinable()) {
    matcher.join();
  }
  state.counters["route_p50_us"] = percentile(routeTimes, 0.5);
  state.counters["route_p99_us"] = percentile(routeTimes, 0.99);
  state.counters["onboard_p50_us"] = percentile(onboardTimes, 0.5);
  state.counters["onboard_p99_us"] = percentile(onboardTimes, 0.99);
  state.counters["beyond_p50_us"] = percentile(beyondTimes, 0.5);
  state.counters["beyond_p99_us"] = percentile(beyondTimes, 0.99);
  if (rerouting && !routeTimes.empty()) {
    state.counters["reroutes_per_route"] =
        static_cast<double>(reroutes.load()) / static_cast<double>(routeTimes.size());
  }
}
BENCHMARK(BM_CommandToRouteComplete)
    ->ArgName("rerouting")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The grid route grown to kLongRouteElements elements; its handle, null when the route failed.
std::shared_ptr<CRoute> longRoute() {
  Completions::Report report;
  std::shared_ptr<CRoute> route;
  if (!engineStarted() || !routeOnce(report) ||
      manager().findSucceededRoute(report.routeId, route) != RouteManager::kAnswerDone) {
    return nullptr;
  }
  std::unique_lock writing(route->lock);
  const std::vector<RouteElement> elements = route->elements;
  const std::vector<int32_t> points = route->mercatorPoints;
  if (elements.empty() || route->items.empty()) {
    return nullptr;
  }
  const int32_t length = elements.back().distance;
  const auto pointCount = static_cast<int32_t>(points.size());
  for (int32_t copy = 1; route->elements.size() < kLongRouteElements; ++copy) {
    for (RouteElement element : elements) {
      if (route->elements.size() == kLongRouteElements) {
        break;
      }
      element.distance += copy * length;
      element.pointIndex += copy * pointCount;
      route->elements.push_back(element);
    }
    route->mercatorPoints.insert(route->mercatorPoints.end(), points.begin(), points.end());
  }
  return route;
}

void BM_RouteGpsPoints(benchmark::State& state) {
  const std::shared_ptr<CRoute> route = longRoute();
  if (!route) {
    state.SkipWithError("the grid or its engine is missing, or the grid route failed");
    return;
  }
  std::vector<double> coordinates;
  for (auto _ : state) {
    if (VX_GetRouteByUniqueIdAsGPSPoints(route->uniqueId, coordinates) != 0) {
      state.SkipWithError("the route's points were not read");
      break;
    }
    benchmark::DoNotOptimize(coordinates.data());
  }
  state.counters["elements"] = static_cast<double>(route->elements.size());
  state.counters["points"] = static_cast<double>(coordinates.size() / 2);
}
BENCHMARK(BM_RouteGpsPoints)->Unit(benchmark::kMicrosecond);

// Arguments: the summary kept from the call before (0) or built again (1).
void BM_RouteSummary(benchmark::State& state) {
  const std::shared_ptr<CRoute> route = longRoute();
  if (!route) {
    state.SkipWithError("the grid or its engine is missing, or the grid route failed");
    return;
  }
  const bool rebuilt = state.range(0) != 0;
  std::vector<std::string> summary;
  bool complete = false;
  for (auto _ : state) {
    if (rebuilt) {
      std::unique_lock writing(route->lock);
      route->summaryComplete = 0;
    }
    const Clock::time_point start = Clock::now();
    const int answer = VX_GetRouteSummary(route->uniqueId, summary, complete);
    state.SetIterationTime(microseconds(Clock::now() - start) / 1e6);
    if (answer != 0) {
      state.SkipWithError("the route's summary was not read");
      break;
    }
  }
  state.counters["elements"] = static_cast<double>(route->elements.size());
  state.counters["streets"] = static_cast<double>(summary.size());
  state.counters["complete"] = complete ? 1.0 : 0.0;
}
BENCHMARK(BM_RouteSummary)
    ->ArgName("rebuilt")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The grid route from the route server stand-in, finished from the answer's totals.
void BM_OnlineCommandToRouteComplete(benchmark::State& state) {
  if (!engineStarted()) {
    state.SkipWithError("the grid or its engine is missing");
    return;
  }
  constexpr int kAnsweredLength = 1234;
  const manager_bench::RouteServerStandIn server(
      R"({"status":{"apiCode":600},"route":{"routelength":1234.9,"duration":99.6}})");
  SRouteManagerInput input = gridRoute();
  input.connectionMode = 0;
  input.computeFlags = 0;
  std::vector<double> times;
  for (auto _ : state) {
    const std::optional<manager_bench::PostedReport> got =
        manager_bench::computeUntilReported(input, kAnsweredLength);
    if (!got) {
      state.SkipWithError("no report of the online route");
      break;
    }
    times.push_back(microseconds(got->report.at - got->posted));
    state.SetIterationTime(times.back() / 1e6);
  }
  state.counters["online_p50_us"] = percentile(times, 0.5);
  state.counters["online_p99_us"] = percentile(times, 0.99);
}
BENCHMARK(BM_OnlineCommandToRouteComplete)
    ->Iterations(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
