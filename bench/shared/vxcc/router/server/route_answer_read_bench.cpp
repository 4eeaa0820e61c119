/*
 * Times how long a long route answer takes to parse from text with JsonCpp and then read into
 * route results. generatedAnswer builds the answer once as a JSON tree and turns it into text with
 * routeAnswerText. Each timed iteration parses that text afresh and hands the tree to
 * readRouteAnswer, asking for context and pages, corridor pages, Mercator points and countries.
 * The read is checked against status 600 and the penalty count the generator wrote, and the
 * answer's size becomes the bytes counter.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"
#include "shared/vxcc/router/server/ServerAnswerParts.h"

namespace {

// 20000 points give 40000 entries in routeMercatorPoints, x then y for each point.
constexpr int32_t kPointCount = 20000;
constexpr int32_t kPageCount = 400;
constexpr int32_t kSegmentsPerPage = 20;
// Spread over the pages five at a time, with seven distinct factors.
constexpr int32_t kPenaltyCount = 2000;
constexpr int32_t kPenaltiesPerPage = 5;
constexpr int32_t kFactorCount = 7;

// The cast keeps the pattern with only the top bit set, so the value is negative as an int32_t. A
// header entry combines it with the factor index shifted by 18 and the page id, which stays below
// 1 << 18 (100399 < 262144) and never reaches the factor bits.
constexpr int32_t kHeaderBits = static_cast<int32_t>(0x80000000u);
// Bit 30 marks an entry that follows a header and carries one segment direction, 0, 2, 4, 6 or 8
// here.
constexpr int32_t kSingleBits = 0x40000000;

// A route server's answer for a long route, generated as the server writes it: points,
// pages with segments and times, a context with penalties, corridor pages and countries.
std::string generatedAnswer() {
  Json::Value root;
  root["status"]["apiCode"] = 600;
  Json::Value& route = root["route"];
  route["mapVersionNumber"] = 20140321;
  route["routelength"] = 123456.7;
  route["duration"] = 5432.1;
  route["start_point"] = 0.25;
  route["destination_point"] = kPointCount - 1.5;
  route["hasTolls"] = 0;
  route["hasFerries"] = 0;
  route["hasHighWays"] = 1;
  route["summary"].append("A8");
  route["routeCountries"].append("MC");
  route["routeCountries"].append("FR");
  // Each step moves x east by 1 to 9 and y by -4 to +4, so y never leaves 12150000 ± 4 ·
  // kPointCount, the bounds written into mercBBox below.
  int32_t x = 17468000;
  int32_t y = 12150000;
  for (int32_t i = 0; i < kPointCount; ++i) {
    x += 1 + i % 9;
    y += i % 9 - 4;
    route["routeMercatorPoints"].append(x);
    route["routeMercatorPoints"].append(y);
  }
  // Set as an empty array first, so the appends give four values: minimum x, minimum y, maximum x
  // (the last x) and maximum y.
  route["mercBBox"] = Json::Value(Json::arrayValue);
  for (const int32_t corner : {17468000, 12150000 - 4 * kPointCount, x, 12150000 + 4 * kPointCount})
    route["mercBBox"].append(corner);
  Json::Value& context = route["context"];
  context["profileCode"] = 0;
  context["ctxN"]["nbCtx"] = 1;
  context["ctxN"]["ctx0S"] = 819201;
  context["ctxN"]["ctx0DT"] = 8001;
  context["ctxN"]["ctx0F"] = 1.25;
  for (int32_t f = 0; f < kFactorCount; ++f)
    context["dic"].append(1.5 + f);
  for (int32_t p = 0; p < kPageCount; ++p) {
    const int32_t pageId = 100000 + p;
    Json::Value page;
    page["page"] = pageId;
    for (int32_t s = 0; s < kSegmentsPerPage; ++s) {
      page["segDirs"].append(2 * s + 1);
      page["segTimes"].append(3 + s % 4);
    }
    page["crossPages"].append(pageId - 1);
    page["crossPages"].append(pageId + 1);
    page["terrain"].append(p / 10);
    route["pages"].append(page);
    route["corridorPages"].append(4 * pageId + 1);
    // With 5 penalties per page and 2000 in all, every page 0 to 399 qualifies (399 · 5 = 1995 <
    // 2000). That gives 400 headers, each followed by 5 single entries, for 2400 values in segs.
    if (p * kPenaltiesPerPage < kPenaltyCount) {
      context["segs"].append(kHeaderBits | ((p % kFactorCount) << 18) | pageId);
      for (int32_t s = 0; s < kPenaltiesPerPage; ++s)
        context["segs"].append(kSingleBits | (2 * s));
    }
  }
  return routeAnswerText(root);
}

void BM_ParseAndReadRouteAnswer(benchmark::State& state) {
  using namespace ServerAnswerParts;
  const std::string text = generatedAnswer();
  const CRouteAsJson reader;
  const SRouteSolverInput request;
  Json::CharReaderBuilder builder;
  // Comments are neither allowed nor kept, so the parser does no comment work.
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  const std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    if (!parser->parse(text.data(), text.data() + text.size(), &root, &errors)) {
      state.SkipWithError("the answer does not parse");
      break;
    }
    std::vector<ServerRouteResult> results;
    // Both the status 600 and a segmentPenalties count equal to the 400 × 5 single entries written
    // above must come back; otherwise the run stops with an error.
    if (reader.readRouteAnswer(root,
                               kContextAndPages | kCorridorPages | kMercatorPoints | kCountries,
                               request, results) != 600 ||
        results.front().segmentPenalties.size() != kPenaltyCount) {
      state.SkipWithError("the answer does not read");
      break;
    }
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseAndReadRouteAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
