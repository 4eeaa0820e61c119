#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "tests/tools/standin/http_fetch.h"
#include "tools/routeserver_service/EngineRouteAnswers.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using standin::RouteServerService;

// The demo route across Monaco as the route demo asks the route server for it online: with
// the road pages and their segments, from which the device rebuilds the route.
constexpr const char* kDemoRouteRequest =
    "calcroute/json/1.0/en/?start=43.7274,7.4174&dest=43.7469,7.4339"
    "&startMercator=17468567,12236293&destMercator=17470105,12233778&startHeading=-1"
    "&profile=carFastest&profileCode=0&FFR=no&response_type=tiles&segTiles=yes";

// From the GET to the last byte of the answer: the engine's server-like path (route, pages
// and JSON) and the loopback exchange, as the program answers.
void BM_AnswerTheDemoRouteRequest(benchmark::State& state) {
  setenv("YPK_BUNDLE_DIR", YPK_BUILT_BUNDLE, 1);
  const std::unique_ptr<standin::EngineRouteAnswers> engine =
      standin::EngineRouteAnswers::start(YPK_MONACO_VERSION, std::cerr);
  if (engine == nullptr) {
    state.SkipWithError("no engine on the compiled Monaco version");
    return;
  }
  RouteServerService service;
  service.answer(
      RouteServerService::Service::kRoute,
      [&engine](const standin::RecordedRequest& request) { return engine->answer(request); });
  service.start();
  standin::testing::FetchOptions options;
  options.timeout = std::chrono::minutes(2);
  const std::string url = service.baseUrl() + kDemoRouteRequest;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const standin::testing::Fetched fetched = standin::testing::fetch(url, options);
    if (fetched.status != 200 || fetched.body.find(R"("apiCode":600)") == std::string::npos) {
      state.SkipWithError("the demo route was not found");
      break;
    }
    bytes = fetched.body.size();
  }
  service.stop();
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
// A fixed count, so that the benchmark runs once: every run copies the map version and starts
// an engine, which the library's calibration runs would repeat.
BENCHMARK(BM_AnswerTheDemoRouteRequest)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
