// The demo route across Monaco (app/demo/RouteDemo.h) through the route manager of an engine
// started, without drawing, on a scratch copy of the compiled Monaco (YPK_DATA_DIR; skipped
// when it is missing).
//
// By car on board with the route's points, items and countries and no alternatives, asked for
// with VX_SetRouteLongLat and timed to the host's final route-complete report on the routing
// thread; each request alternates with the same input through RouteOnboard alone, on a solver
// of the manager's kind over the engine's map. "route_*_ms" are the request's median and 99th
// percentile, "onboard_*_ms" those of RouteOnboard alone, and "share_*_ms" those of each
// request's time less the RouteOnboard before it: the share of the flat function and the
// manager. The route decodes its road tiles again each time (the manager's kind of solver
// lets them go), so the share is small beside the route and runs of a busy machine scatter
// it by a millisecond or more either way.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "app/demo/RouteDemo.h"
#include "bench/shared/vxcc/router/manager/ManagerBench.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

using manager_bench::Clock;
using manager_bench::Completions;
using manager_bench::manager;
using manager_bench::percentile;

constexpr int kOnBoard = 1;
constexpr int kPointsItemsAndCountries = 1 | 2 | 8;

double milliseconds(Clock::duration duration) {
  return manager_bench::microseconds(duration) / 1000.0;
}

// The engine over a copy of Monaco, once per process; the copy lives as long.
VXInitParameters* startedEngine() {
  static MonacoMapCopy monaco;
  static const bool started = [] {
    if (!monaco.available() || !manager_bench::startEngine(monaco.parameters, monaco.scratch())) {
      return false;
    }
    Completions::instance().listen();
    return true;
  }();
  return started ? &monaco.parameters : nullptr;
}

VXRouteRequest demoRequest() {
  VXRouteRequest request;
  request.startLongitude = kDemoRouteStart.longitude;
  request.startLatitude = kDemoRouteStart.latitude;
  request.destinationLongitude = kDemoRouteDestination.longitude;
  request.destinationLatitude = kDemoRouteDestination.latitude;
  request.connectionMode = kOnBoard;
  request.routeMode = kRouteModeCarFastest;
  request.optionBits = kPointsItemsAndCountries;
  return request;
}

void BM_DemoRoute(benchmark::State& state) {
  const VXInitParameters* parameters = startedEngine();
  if (parameters == nullptr) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  const VXRouteRequest request = demoRequest();
  // The input VX_SetRoute posts.
  SRouteManagerInput input;
  input.reset();
  input.fromRouteRequest(request);
  const auto solver = manager_bench::managerKindSolver(parameters->router);
  std::vector<double> routeTimes;
  std::vector<double> onboardTimes;
  std::vector<double> shareTimes;
  int metres = 0;
  for (auto _ : state) {
    manager_bench::waitUntilIdle(manager());
    CRoute alone(0, "");
    const Clock::time_point onboardStart = Clock::now();
    if (solver->RouteOnboard(input, alone, false) != eSUCCESS) {
      state.SkipWithError("the demo route failed");
      break;
    }
    onboardTimes.push_back(milliseconds(Clock::now() - onboardStart));

    const std::size_t seen = Completions::instance().count();
    const Clock::time_point posted = Clock::now();
    VX_SetRouteLongLat(request.startLongitude, request.startLatitude, request.destinationLongitude,
                       request.destinationLatitude, request.connectionMode, request.routeMode,
                       request.optionBits, false, request.options);
    Completions::Report report;
    if (!Completions::instance().waitFor(seen, -1, report)) {
      state.SkipWithError("no report of the demo route");
      break;
    }
    routeTimes.push_back(milliseconds(report.at - posted));
    shareTimes.push_back(routeTimes.back() - onboardTimes.back());
    state.SetIterationTime(routeTimes.back() / 1e3);
    metres = report.distance;
  }
  state.counters["metres"] = metres;
  state.counters["route_p50_ms"] = percentile(routeTimes, 0.5);
  state.counters["route_p99_ms"] = percentile(routeTimes, 0.99);
  state.counters["onboard_p50_ms"] = percentile(onboardTimes, 0.5);
  state.counters["onboard_p99_ms"] = percentile(onboardTimes, 0.99);
  state.counters["share_p50_ms"] = percentile(shareTimes, 0.5);
  state.counters["share_p99_ms"] = percentile(shareTimes, 0.99);
}
BENCHMARK(BM_DemoRoute)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
