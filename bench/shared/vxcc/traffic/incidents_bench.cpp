// Incident tiles: an answer of 1,000 incidents with 5 segments each parsed and published,
// the routing copy of 200 affected tiles, and the incidents on one segment.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "shared/vxcc/traffic/IncidentTileAnswer.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficManager.h"
#include "tools/trafficdata/IncidentAnswerWriter.h"

namespace {

// Every incident spans this many segments, so 200 incidents fill segment indexes 0 to 999, the
// range BM_GetIncidentsOnSegment queries.
constexpr int kSegmentsPerIncident = 5;

// `count` incidents of tile `tile`, each on consecutive segments of the tile and the next
// `spread` tiles, every tenth one closing the road.
std::vector<Incident> incidentsOf(int32_t tile, int count, int spread) {
  std::vector<Incident> incidents;
  for (int i = 0; i < count; ++i) {
    Incident incident;
    // Ids stay unique within a tile while count is below 10,000.
    incident.id = tile * 10000 + i;
    incident.type = 4;
    incident.openCode = i % 10 == 0 ? 0 : 1;
    incident.x = 17600000 + i;
    incident.y = 12300000 + i;
    incident.delayMins = 12.5f;
    incident.delayKms = 1.5f;
    incident.roadName = "Boulevard";
    incident.description = "Slow traffic";
    for (int s = 0; s < kSegmentsPerIncident; ++s) {
      TrafficSegmentRecord segment;
      // With spread 3, the five segments fall on tiles offset by 0, 1, 2, 3 and 0; with spread 0,
      // all of them stay on the incident's own tile.
      segment.tileId = tile + (spread == 0 ? 0 : s % (spread + 1));
      // Indexes wrap at 4,000, so the 1,000 incidents of the parse benchmark, with 5,000 segments,
      // reuse the first 1,000 indexes.
      segment.segmentIndex = (i * kSegmentsPerIncident + s) % 4000;
      segment.direction = static_cast<uint8_t>(s & 1);
      segment.splits = {0.25f};
      segment.buckets = {255, 2};
      incident.segments.push_back(segment);
    }
    // Orders by tile, then by segment index with the direction as the lowest bit, so segment 3
    // direction 1 (key 7) comes before segment 4 direction 0 (key 8).
    std::sort(incident.segments.begin(), incident.segments.end(), [](const auto& a, const auto& b) {
      return a.tileId != b.tileId
                 ? a.tileId < b.tileId
                 : (a.segmentIndex << 1 | a.direction) < (b.segmentIndex << 1 | b.direction);
    });
    incidents.push_back(incident);
  }
  return incidents;
}

// Incidents only; the manager's threads idle without requests.
TrafficManager& incidentManager() {
  // Made once and never deleted, so all three benchmarks below share one manager.
  static TrafficManager* manager = [] {
    auto* made = new TrafficManager(nullptr, TrafficTiming{{}, 0.001});
    made->setRoutingMode(1);
    return made;
  }();
  return *manager;
}

void BM_ParseAndPublishIncidentTile(benchmark::State& state) {
  // The answer is encoded once, outside the loop; each iteration parses it into a fresh vector and
  // publishes tile 500 again.
  const std::vector<uint8_t> answer = encodeIncidentAnswer(1, incidentsOf(500, 1000, 3)).value();
  TrafficManager& manager = incidentManager();
  for (auto _ : state) {
    std::vector<Incident> incidents;
    int32_t timestamp = 0;
    int32_t header = 0;
    benchmark::DoNotOptimize(parseIncidentTileResponse(answer, incidents, timestamp, header));
    manager.publishIncidentTile(500, buildIncidentTile(500, std::move(incidents)));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_ParseAndPublishIncidentTile)->Unit(benchmark::kMicrosecond);

void BM_CopyRoutingTraffic(benchmark::State& state) {
  TrafficManager& manager = incidentManager();
  // Publishing tiles 2000 to 2199 before the loop leaves only the copy inside the timing.
  for (int32_t tile = 2000; tile < 2200; ++tile) {
    manager.publishIncidentTile(tile, buildIncidentTile(tile, incidentsOf(tile, 20, 0)));
  }
  IncidentRoutingTiles incidents;
  CustomSegmentIncidents segmentIncidents;
  for (auto _ : state) {
    manager.copyRoutingTraffic(incidents, segmentIncidents);
    benchmark::DoNotOptimize(incidents.size());
  }
  state.counters["tiles"] = static_cast<double>(incidents.size());
}
BENCHMARK(BM_CopyRoutingTraffic)->Unit(benchmark::kMicrosecond);

void BM_GetIncidentsOnSegment(benchmark::State& state) {
  TrafficManager& manager = incidentManager();
  manager.publishIncidentTile(3000, buildIncidentTile(3000, incidentsOf(3000, 200, 0)));
  std::vector<CustomRoutingItem> items;
  int32_t index = 0;
  for (auto _ : state) {
    items.clear();
    benchmark::DoNotOptimize(
        manager.getIncidentsOnSegment(3000 << 13 | (index % 1000) << 1, items));
    ++index;
  }
}
BENCHMARK(BM_GetIncidentsOnSegment)->Unit(benchmark::kNanosecond);

}  // namespace
