// Flow lookups while another thread publishes flow tiles, as the consumer does: a route of
// 500 segments over 20 tiles.
// - getFlowTileForDisplay: time per call, with p50 and p99 of single calls (the wait for and
//   the hold of the flow tiles' lock together).
// - annotateRouteItems of the whole route: time per route.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "shared/vxcc/data/access/SegmentTrafficQuery.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// The route has 500 segments spread evenly, so each of the 20 tiles carries 25; kRouteSegments
// must stay a multiple of kTiles or the division drops segments.
constexpr int32_t kTiles = 20;
constexpr int32_t kRouteSegments = 500;
constexpr int32_t kSegmentsPerTile = kRouteSegments / kTiles;

// Builds the flow records of all route tiles at one speed: tiles 1 to 20, segment indexes 0 to 24,
// direction alternating with the segment index, 500 records in all, each with one split point and
// two buckets.
std::vector<TrafficSegmentRecord> routeFlow(uint8_t speed) {
  std::vector<TrafficSegmentRecord> records;
  for (int32_t tile = 1; tile <= kTiles; ++tile) {
    for (int32_t segment = 0; segment < kSegmentsPerTile; ++segment) {
      TrafficSegmentRecord record;
      record.tileId = tile;
      record.segmentIndex = segment;
      record.direction = static_cast<uint8_t>(segment % 2);
      record.speed = speed;
      record.splits = {0.5f};
      record.buckets = {2, 3};
      records.push_back(record);
    }
  }
  return records;
}

// The queries' (tile, segment, direction) keys are exactly those of routeFlow's records, visited
// tile by tile in turn: query 0 asks tile 1 segment 0, and query 21 asks tile 2 segment 1 with
// direction 1.
std::vector<SegmentTrafficQuery> route() {
  std::vector<SegmentTrafficQuery> queries(kRouteSegments);
  for (int32_t index = 0; index < kRouteSegments; ++index) {
    queries[index].tileId = index % kTiles + 1;
    queries[index].segmentIndex = index / kTiles;
    queries[index].direction = static_cast<uint8_t>(queries[index].segmentIndex % 2);
  }
  return queries;
}

// A manager with flow on and a thread publishing the route's tiles again and again.
class ChurningManager {
 public:
  ChurningManager() {
    // Flow is merged once at speed 50 before the publisher starts, so lookups find tiles from the
    // first iteration on.
    manager_.setRoutingMode(2);
    std::vector<uint32_t> changed;
    manager_.mergeFlowRecords(routeFlow(50), changed);
    publisher_ = std::thread([this] {
      // Speed cycles from 1 to 140 and back to 1 (140 % 140 + 1 = 1), never reaching 0; the flag
      // is checked before each merge.
      for (uint8_t speed = 1; publishing_.load(); speed = static_cast<uint8_t>(speed % 140 + 1)) {
        std::vector<uint32_t> changedTiles;
        manager_.mergeFlowRecords(routeFlow(speed), changedTiles);
      }
    });
  }
  ~ChurningManager() {
    // The thread keeps merging into manager_, so it must be stopped and joined before the manager
    // goes away; destroying a joinable std::thread would terminate the program.
    publishing_.store(false);
    publisher_.join();
    manager_.setRoutingMode(0);
  }
  TrafficManager& manager() { return manager_; }

 private:
  TrafficManager manager_;
  std::atomic<bool> publishing_{true};
  std::thread publisher_;
};

// Takes a copy, so sorting leaves the caller's samples as they were; the index truncates, so 1,000
// samples give index 499 for p50 and 989 for p99.
double percentile(std::vector<double> times, double fraction) {
  if (times.empty()) {
    return 0.0;
  }
  std::sort(times.begin(), times.end());
  return times[static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1))];
}

void BM_FlowTileForDisplayUnderChurn(benchmark::State& state) {
  ChurningManager churning;
  std::vector<double> times;
  uint32_t tile = 1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(churning.manager().getFlowTileForDisplay(tile));
    times.push_back(
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    tile = tile % kTiles + 1;
  }
  state.counters["p50_ns"] = percentile(times, 0.5);
  state.counters["p99_ns"] = percentile(times, 0.99);
}
BENCHMARK(BM_FlowTileForDisplayUnderChurn)->Unit(benchmark::kNanosecond);

void BM_AnnotateRouteUnderChurn(benchmark::State& state) {
  ChurningManager churning;
  const std::vector<SegmentTrafficQuery> empty = route();
  std::vector<SegmentTrafficQuery> queries;
  int64_t found = 0;
  for (auto _ : state) {
    // Restoring the unannotated queries is kept out of the timing; the reset is needed because
    // annotateRouteItems writes its results into the queries.
    state.PauseTiming();
    queries = empty;
    state.ResumeTiming();
    churning.manager().annotateRouteItems(queries);
    found += std::count_if(queries.begin(), queries.end(),
                           [](const SegmentTrafficQuery& query) { return query.found; });
  }
  state.counters["found_per_route"] =
      static_cast<double>(found) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_AnnotateRouteUnderChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
