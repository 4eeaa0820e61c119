/*
 * Times both directions of a route request's query string. One benchmark writes the query from a
 * computation input with buildRouteQuery. The other reads it back through parseRequestQuery,
 * readGeneralParameters and parseServerRouteRequest. longRouteInput supplies a single input with
 * 100 via points and four custom alternatives, and in each benchmark the query's length becomes
 * the bytes counter.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RequestDialect.h"
#include "shared/vxcc/router/server/RequestGeneralParameters.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

constexpr int32_t kViaPointCount = 100;
constexpr int32_t kCustomAlternativeCount = 4;
constexpr int32_t kFactorsPerAlternative = 3;

// A car route along the coast from Monaco with via points every few hundred metres, asking
// for tiles, countries, elevation and advice, and four custom alternatives with factors.
SRouteSolverInput longRouteInput() {
  SRouteSolverInput input;
  input.startGeo = {7.4246f, 43.7384f};
  input.destinationGeo = {7.7f, 43.8f};
  input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
  input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.computeFlags = kComputeTiles | kComputeCountries | kComputeElevation | kComputeAdvice;
  // Via points step 0.00275° east and 0.0006° north, so the last one (i = 99) lands near 7.6969,
  // 43.7978, just short of the destination at 7.7, 43.8.
  for (int32_t i = 0; i < kViaPointCount; ++i) {
    ViaPointEntry via;
    via.longitude = input.startGeo[0] + 0.00275f * static_cast<float>(i);
    via.latitude = input.startGeo[1] + 0.0006f * static_cast<float>(i);
    const auto mercator = inputMercatorOf(via.longitude, via.latitude);
    via.mercatorX = mercator[0];
    via.mercatorY = mercator[1];
    via.sequence = i;
    input.viaPoints.push_back(via);
  }
  input.alternatives.kind = 2;
  // The count is one more than the custom settings pushed below: 4 + 1 = 5.
  input.alternatives.count = kCustomAlternativeCount + 1;
  for (int32_t i = 0; i < kCustomAlternativeCount; ++i) {
    AlternativeSetting setting;
    setting.profile = input.routeProfile;
    // Factors are 1.25 + 0.5 · (i + j). The first alternative gets 1.25, 1.75 and 2.25; the fourth
    // gets 2.75, 3.25 and 3.75.
    for (int32_t j = 0; j < kFactorsPerAlternative; ++j) {
      setting.factors.push_back(1.25f + 0.5f * static_cast<float>(i + j));
    }
    setting.maxRoutes = 2;
    input.alternatives.settings.push_back(setting);
  }
  return input;
}

void BM_RouteQueryWithViaPointsAndCustomAlternatives(benchmark::State& state) {
  const SRouteSolverInput input = longRouteInput();
  const CRouteServerRequestTs writer;
  // query and parts live outside the loop and are handed to every iteration, so the bytes counter
  // reports the size of the last query written.
  std::string query;
  uint32_t parts = 0;
  for (auto _ : state) {
    writer.buildRouteQuery(input, query, parts);
    benchmark::DoNotOptimize(query.data());
  }
  state.counters["bytes"] = static_cast<double>(query.size());
}
BENCHMARK(BM_RouteQueryWithViaPointsAndCustomAlternatives)->Unit(benchmark::kMicrosecond);

// The same request answered on the device: its query read back into a computation's input
// by the own dialect, as far as the computation.
void BM_ServerLikeParseOfRouteWithViaPointsAndCustomAlternatives(benchmark::State& state) {
  std::string query;
  uint32_t parts = 0;
  // The query is written once before timing, so only the reading is measured.
  CRouteServerRequestTs().buildRouteQuery(longRouteInput(), query, parts);
  for (auto _ : state) {
    RequestParameters parameters;
    SRouteServerInput input;
    uint32_t answerFlags = 0;
    int32_t code = parseRequestQuery(query, parameters);
    // Each stage runs only when the previous one succeeded, so the first refusal keeps its code
    // and ends the run with an error.
    if (code == kApiCodeSuccess) {
      code = readGeneralParameters(parameters, input, answerFlags);
    }
    if (code == kApiCodeSuccess) {
      code = parseServerRouteRequest(parameters, input, answerFlags);
    }
    if (code != kApiCodeSuccess) {
      state.SkipWithError("the written request is refused");
      break;
    }
    benchmark::DoNotOptimize(input.alternatives.settings.data());
  }
  state.counters["bytes"] = static_cast<double>(query.size());
}
BENCHMARK(BM_ServerLikeParseOfRouteWithViaPointsAndCustomAlternatives)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
