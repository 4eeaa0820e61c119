// The segment matcher: free-drive and route item matching over 50, 200 and 1,000 candidates,
// the reachability walk two segments deep, and the buffer over the compiled Monaco roads,
// re-buffered (the road tiles queried) or only refreshed for a new position.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"
#include "tests/shared/vxcc/positioning/matching/HandBuiltRoads.h"
#include "tests/shared/vxcc/positioning/matching/MonacoSegmentMatcher.h"

namespace {

using hand_built::eastward;
using hand_built::fixAt;
using hand_built::MatcherParts;
using hand_built::offset;

// `count` roads in rows of ten 100-unit roads joined end to end, rows 20 units apart
// around the fix, so that about a row of candidates lies within matching distance.
std::vector<SegmentForMatching> grid(int32_t count) {
  std::vector<SegmentForMatching> roads;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = i / 10;
    const int32_t column = i % 10;
    const uint64_t node = static_cast<uint64_t>(row) * 11 + static_cast<uint64_t>(column);
    roads.push_back(eastward(i, column * 100 - 500, (row - count / 20) * 20, node, node + 1));
  }
  return roads;
}

const GpsPosition& benchFix() {
  static const GpsPosition fix = fixAt(offset(30, 3), 88.0);
  return fix;
}

MatchedPosition lastAt(const GpsPosition& fix) {
  MatchedPosition last;
  static_cast<GpsPosition&>(last) = fix;
  return last;
}

void BM_MatchSegment(benchmark::State& state) {
  MatcherParts parts;
  const GpsPosition& fix = benchFix();
  parts.load(grid(static_cast<int32_t>(state.range(0))), fix);
  // Certain after the first match: every candidate near enough is walked to.
  parts.matcher.matchSegment(nullptr, lastAt(fix), fix);
  for (auto _ : state) {
    benchmark::DoNotOptimize(parts.matcher.matchSegment(nullptr, lastAt(fix), fix));
  }
}
BENCHMARK(BM_MatchSegment)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_MatchRouteItem(benchmark::State& state) {
  MatcherParts parts;
  const GpsPosition& fix = benchFix();
  const std::vector<SegmentForMatching> roads = grid(static_cast<int32_t>(state.range(0)));
  // The route runs along the fix's row.
  auto route = std::make_shared<CRoute>(0, "");
  const int32_t firstOfRow = static_cast<int32_t>(state.range(0)) / 20 * 10;
  for (int32_t i = 0; i < 10; ++i) {
    const SegmentForMatching& road = roads[static_cast<std::size_t>(firstOfRow + i)];
    auto item = std::make_shared<RouteItem>(road.tileId, road.segmentIndex << 1 | 1);
    item->points = road.points;
    item->index = static_cast<uint32_t>(i);
    route->items.push_back(item);
  }
  parts.follower.takeRoute(route);
  parts.load(roads, fix);
  MatchedPosition last = lastAt(fix);
  for (auto _ : state) {
    benchmark::DoNotOptimize(parts.matcher.matchRouteItem(last, fix, 12.0, false));
  }
}
BENCHMARK(BM_MatchRouteItem)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_IsSegmentReachableTwoDeep(benchmark::State& state) {
  MatcherParts parts;
  const GpsPosition& fix = benchFix();
  // 1,000 candidates; the target is two roads along the row from the first.
  parts.load(grid(1000), fix);
  const std::vector<SegmentForMatching> candidates = parts.candidates();
  const SegmentForMatching& from = candidates[500];
  SegmentForMatching target = candidates[502];
  target.forward = true;
  const int32_t fromId = SegmentMatcher::segmentId(from);
  for (auto _ : state) {
    benchmark::DoNotOptimize(parts.matcher.isSegmentReachable(target, fromId, from.nodeB));
  }
}
BENCHMARK(BM_IsSegmentReachableTwoDeep)->Unit(benchmark::kNanosecond);

// The segment matcher over Monaco's map access, once per process.
MonacoSegmentMatcher& monacoMatching() {
  static MonacoSegmentMatcher matching;
  return matching;
}

// By the harbour, and 500 m north-east of it.
const GpsPosition kHarbour(43.7350, 7.4215, 45.0, 12.0, 8.0, 0);
const GpsPosition kAbove(43.7385, 7.4260, 45.0, 12.0, 8.0, 0);

void BM_BufferSegmentsRebuffering(benchmark::State& state) {
  MonacoSegmentMatcher& monaco = monacoMatching();
  if (!monaco.matcher) {
    state.SkipWithError("compiled Monaco data missing");
    return;
  }
  bool here = false;
  std::size_t candidates = 0;
  for (auto _ : state) {
    here = !here;
    benchmark::DoNotOptimize(monaco.matcher->bufferSegments(here ? kHarbour : kAbove));
    candidates += monaco.matcher->candidateCount();
  }
  state.counters["candidates"] = static_cast<double>(candidates) /
                                 static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_BufferSegmentsRebuffering)->Unit(benchmark::kMillisecond);

void BM_BufferSegmentsRefreshing(benchmark::State& state) {
  MonacoSegmentMatcher& monaco = monacoMatching();
  if (!monaco.matcher) {
    state.SkipWithError("compiled Monaco data missing");
    return;
  }
  monaco.matcher->bufferSegments(kHarbour);
  // Fixes a few metres apart, all within the buffer.
  const GpsPosition near(43.7351, 7.4216, 45.0, 12.0, 8.0, 0);
  bool here = false;
  for (auto _ : state) {
    here = !here;
    benchmark::DoNotOptimize(monaco.matcher->bufferSegments(here ? kHarbour : near));
  }
  state.counters["candidates"] = static_cast<double>(monaco.matcher->candidateCount());
}
BENCHMARK(BM_BufferSegmentsRefreshing)->Unit(benchmark::kMicrosecond);

}  // namespace
