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
//
// The same route from the route server stand-in, whose answer is the device's own route with
// its road pages: the route manager rebuilds it page by page from the local tiles. Timed from
// the command to the final report; "ms_per_page" is the median per page of the answer.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "app/demo/RouteDemo.h"
#include "bench/shared/vxcc/router/manager/ManagerBench.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestResult.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

namespace {

using manager_bench::Clock;
using manager_bench::Completions;
using manager_bench::manager;
using manager_bench::percentile;

constexpr int kOnline = 0;
constexpr int kOnBoard = 1;
constexpr int kPointsItemsAndCountries = 1 | 2 | 8;
// Points and road pages: what the device writes into its answer and asks of the server.
constexpr int kPointsAndPages = 0x1 | 0x8;
constexpr int kPointsItemsAndPages = 0x1 | 0x2 | 0x8;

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

// The demo route's answer as the route server writes it: the route computed on board, with
// its road pages. Empty when the route failed.
std::string demoRouteAnswerWithPages(std::size_t& pages) {
  SRouteManagerInput input;
  input.reset();
  input.fromRouteRequest(demoRequest());
  input.computeFlags = kPointsAndPages;
  const std::optional<manager_bench::PostedReport> got =
      manager_bench::computeUntilReported(input, -1);
  std::shared_ptr<CRoute> route;
  if (!got || manager().findRoute(got->report.routeId, route) != RouteManager::kAnswerDone) {
    return {};
  }
  std::shared_lock<std::shared_mutex> reading(route->lock);
  pages = route->pages.size();
  Json::Value answer;
  RequestResult result;
  result.setFromStatus(eSUCCESS);
  CRouteAsJson().writeStatus(result, answer);
  CRouteAsJson().writeRoute(*route, answer, 0,
                            RouteAnswerFlags::kFullTiles | RouteAnswerFlags::kPageSegments);
  return routeAnswerText(answer);
}

void BM_DemoRouteRebuiltFromPages(benchmark::State& state) {
  if (startedEngine() == nullptr) {
    state.SkipWithError("compiled Monaco data missing (build monaco_maps, set YPK_DATA_DIR)");
    return;
  }
  std::size_t pages = 0;
  const std::string answer = demoRouteAnswerWithPages(pages);
  if (answer.empty() || pages == 0) {
    state.SkipWithError("the demo route or its pages failed on board");
    return;
  }
  const manager_bench::RouteServerStandIn server(answer);
  SRouteManagerInput input;
  input.reset();
  input.fromRouteRequest(demoRequest());
  input.connectionMode = kOnline;
  input.computeFlags = kPointsItemsAndPages;
  std::vector<double> perPage;
  std::vector<double> routeTimes;
  for (auto _ : state) {
    const std::optional<manager_bench::PostedReport> got =
        manager_bench::computeUntilReported(input, -1);
    if (!got) {
      state.SkipWithError("no report of the rebuilt demo route");
      break;
    }
    routeTimes.push_back(milliseconds(got->report.at - got->posted));
    perPage.push_back(routeTimes.back() / static_cast<double>(pages));
    state.SetIterationTime(routeTimes.back() / 1e3);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["route_p50_ms"] = percentile(routeTimes, 0.5);
  state.counters["route_p99_ms"] = percentile(routeTimes, 0.99);
  state.counters["ms_per_page"] = percentile(perPage, 0.5);
}
BENCHMARK(BM_DemoRouteRebuiltFromPages)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
