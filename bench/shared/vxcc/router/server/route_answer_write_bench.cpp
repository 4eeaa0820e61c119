/*
 * Times writeRoute over a large synthetic CRoute, followed by routeAnswerText. syntheticRoute
 * builds the route once, outside the timed loop. Each iteration writes it into a fresh JSON tree
 * with every part flag set and turns that tree into text, whose size becomes the bytes counter.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"

namespace {

constexpr int32_t kPointCount = 20000;
constexpr int32_t kPageCount = 400;
constexpr int32_t kSegmentsPerPage = 20;
constexpr int32_t kPenaltyCount = 2000;
// The fifteen low bits are all set, so every part flag below bit 15 is asked for.
constexpr uint32_t kEveryPart = 0x7FFF;

// A route winding east from Monaco: points a few units apart, pages of consecutive
// segments with running times, penalties with a handful of distinct factors, and the
// element, country, corridor and elevation lists every part reads.
std::unique_ptr<CRoute> syntheticRoute() {
  auto route = std::make_unique<CRoute>(0, "");
  // A fixed seed makes the points, and so the written text, the same on every run.
  std::mt19937 random(54);
  std::uniform_int_distribution<int32_t> step(1, 9);
  int32_t x = 17468000;
  int32_t y = 12150000;
  for (int32_t i = 0; i < kPointCount; ++i) {
    x += step(random);
    y += step(random) - 5;
    route->mercatorPoints.push_back(x);
    route->mercatorPoints.push_back(y);
    route->gpsPoints.push_back({7.42 + i * 1e-5, 43.73 + i * 1e-6, static_cast<int16_t>(i % 300)});
    route->mercBBox.add({x, y});
  }
  // time grows by 3.7 for each of the 400 × 20 = 8000 segments, so the route's duration ends near
  // 29600.
  float time = 0.0f;
  for (int32_t p = 0; p < kPageCount; ++p) {
    RoadPage page;
    page.page = 100000 + p;
    page.inSegDir = 2;
    page.outSegDir = 2 * kSegmentsPerPage;
    page.crossPages = {page.page - 1, page.page + 1};
    page.terrain = {p / 10};
    for (int32_t s = 0; s < kSegmentsPerPage; ++s) {
      time += 3.7f;
      page.segDirs.push_back(2 * s + 1);
      page.segTimes.push_back(time);
      route->elements.push_back({.segDir = 2 * s + 1, .tileId = page.page});
    }
    route->pages.push_back(page);
    route->corridorPages.push_back(4 * page.page + 1);
  }
  for (int32_t i = 0; i < kPenaltyCount; ++i) {
    const int32_t page = 100000 + i / 5;
    // There are five penalties per page over 400 pages, with factors 1 to 7. The key shifts the
    // page left by 13 bits; the largest, 100399 << 13 = 822468608, still fits in an int32_t.
    route->input.bothWayFactors[(page << 13) | (i % 5) * 2] = 1.0f + static_cast<float>(i % 7);
  }
  route->routeLength = 123456.7f;
  route->duration = time;
  route->durationNoTraffic = time;
  route->summary = {"A8", "E80", "Boulevard Albert 1er"};
  route->countryCodes = {"MC", "FR", "IT"};
  return route;
}

void BM_WriteRouteAnswer(benchmark::State& state) {
  const auto route = syntheticRoute();
  const CRouteAsJson writer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Json::Value root;
    writer.writeRoute(*route, root, 0, kEveryPart);
    const std::string text = routeAnswerText(root);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteRouteAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
