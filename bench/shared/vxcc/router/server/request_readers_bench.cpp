#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "shared/vxcc/router/server/RequestGeneralParameters.h"
#include "shared/vxcc/router/server/RequestQuery.h"
#include "shared/vxcc/router/server/RequestViaPoints.h"
#include "shared/vxcc/router/server/SRouteServerInput.h"

namespace {

// A route request from Monaco along the coast with as many via points as a request may
// hold, given half in degrees and half in Mercator units, in the order peers write them.
std::string longRouteRequestQuery() {
  std::string query =
      "start=43.7384,7.4246&dest=43.8,7.7&profile=carFastest&profileCode=9&FFR=no"
      "&viaType=exact&response_type=tiles&segTiles=yes&countries=yes&locale_code=EN";
  char pair[64];
  for (int32_t i = 0; i < kMaxRequestViaPoints; ++i) {
    const float longitude = 7.4246f + 0.00275f * static_cast<float>(i);
    const float latitude = 43.7384f + 0.0006f * static_cast<float>(i);
    if (i % 2 == 0) {
      std::snprintf(pair, sizeof(pair), "&v%d=%.6f%%2C%.6f", i, latitude, longitude);
    } else {
      std::snprintf(pair, sizeof(pair), "&vM%d=%d,%d", i, 17460000 + 256 * i, 11500000 - 64 * i);
    }
    query += pair;
  }
  return query;
}

void BM_ReadRequestWithAllViaPoints(benchmark::State& state) {
  const std::string query = longRouteRequestQuery();
  for (auto _ : state) {
    RequestParameters parameters;
    SRouteServerInput input;
    uint32_t answerFlags = 0;
    int32_t code = parseRequestQuery(query, parameters);
    code += readGeneralParameters(parameters, input, answerFlags);
    code += readViaPoints(parameters, input);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(input.viaPoints.data());
  }
  state.counters["bytes"] = static_cast<double>(query.size());
}
BENCHMARK(BM_ReadRequestWithAllViaPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
