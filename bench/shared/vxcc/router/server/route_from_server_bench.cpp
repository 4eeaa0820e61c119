#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/RouteFromServer.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "tools/routeserver_service/RouteServerService.h"

namespace {

using standin::RouteServerService;

// An online route across Monaco whose answer holds only its totals, so the route is
// finished from the answer alone: the GET over loopback and the reading of the answer.
void BM_RequestRouteFromServer(benchmark::State& state) {
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  RouteServerService service;
  service.answer(RouteServerService::Service::kRoute,
                 R"({"status":{"apiCode":600,"httpCode":200},)"
                 R"("route":{"routelength":1234.9,"duration":99.6}})");
  service.start();
  SRouteSolverInput input;
  input.startGeo = {7.4246f, 43.7384f};
  input.destinationGeo = {7.4198f, 43.7311f};
  input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
  input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  const std::string base = service.baseUrl();
  for (auto _ : state) {
    std::vector<ServerRouteResult> routes;
    Json::Value root;
    const int32_t code =
        requestRouteFromServer(base, "", "1.0", input, routes, true, nullptr, nullptr, root);
    if (code != 600) {
      state.SkipWithError("the stand-in's answer was not read");
      break;
    }
    benchmark::DoNotOptimize(routes.data());
  }
  service.stop();
  // Answered requests started the usage reports.
  stopUsageReporter();
}
BENCHMARK(BM_RequestRouteFromServer)->Unit(benchmark::kMillisecond);

}  // namespace
