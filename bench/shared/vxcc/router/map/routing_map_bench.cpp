// The routing map over the compiled Monaco: every level read cold, one tile packed into the
// graph (whole and geometry only), a tile's slopes with its elevation tiles in memory, node
// index lookups, and live traffic written into a tile while searches read it. The routing map
// is one per process; it reads every level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/shared/vxcc/base/CountingAllocator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/map/TrafficFixtures.h"

namespace {

constexpr uint8_t kRouter = 4;
constexpr uint32_t kDecodeOptions =
    RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB;

struct Monaco {
  Monaco() {
    const char* dataDir = std::getenv("YPK_DATA_DIR");
    if (dataDir == nullptr)
      return;
    VXInitParameters parameters;
    parameters.dataPaths[0] = std::string(dataDir) + "/maps";
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    map = CRoutingMap::createInstance(access.get(), 5, VxRouterInitParameters{});
    std::vector<TileBox> boxes;
    std::vector<uint8_t> levels;
    access->getRoadsTree(0).queryWithBoxes({0, 0, 34000000, 34000000}, 5, tileIds, boxes, levels);
    // The largest tile: the one a search most often waits for.
    for (const uint32_t id : tileIds) {
      std::shared_ptr<RoadTile> tile = access->getRoadTile(0, id, kRouter, kDecodeOptions);
      if (tile && (!largest || tile->segments.size() > largest->segments.size())) {
        largest = tile;
        largestId = id;
      }
    }
  }
  bool ready() const { return map && largest; }

  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::shared_ptr<CRoutingMap> map;
  std::vector<uint32_t> tileIds;
  std::shared_ptr<RoadTile> largest;
  uint32_t largestId = 0;
};

Monaco& monaco() {
  static Monaco instance;
  return instance;
}

void BM_ReadEveryLevelCold(benchmark::State& state) {
  if (!monaco().ready()) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    monaco().map->releaseMemory();
    const std::size_t before = allocatedBytes();
    benchmark::DoNotOptimize(monaco().map->loadFunctionalClasses());
    bytes = allocatedBytes() - before;
  }
  const RoutingGraphTables& tables = CRoutingMap::tables();
  state.counters["segments"] = static_cast<double>(tables.totalSegments);
  state.counters["nodes"] = static_cast<double>(tables.nodes.size());
  state.counters["allocated_bytes"] = static_cast<double>(bytes);
  state.counters["graph_bytes_per_segment"] = sizeof(RoutingSegment);
  state.counters["node_bytes"] = sizeof(RoutingNode);
}
BENCHMARK(BM_ReadEveryLevelCold)->Unit(benchmark::kMillisecond);

// Packs the largest tile into emptied tables; `geometryOnly` packs it again with geometry.
void packLargestTile(benchmark::State& state, bool geometryOnly) {
  if (!monaco().ready()) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  Monaco& m = monaco();
  m.map->loadFunctionalClasses();
  const RoadAttributeTable attributes = m.access->getAttributes(0);
  TileLoadOptions whole;
  whole.withBicycleData = true;
  TileLoadOptions geometry;
  geometry.withGeometry = true;
  std::size_t allocations = 0;
  std::lock_guard<std::mutex> lock(CRoutingMap::tileLock());
  for (auto _ : state) {
    state.PauseTiming();
    m.map->prepareTileTables(CRoutingMap::tables().tileCount);
    if (geometryOnly)
      m.map->packTile(*m.largest, m.largestId, attributes, whole);
    const std::size_t before = allocationCount();
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        m.map->packTile(*m.largest, m.largestId, attributes, geometryOnly ? geometry : whole));
    allocations = allocationCount() - before;
  }
  state.counters["segments"] = static_cast<double>(m.largest->segments.size());
  state.counters["allocations"] = static_cast<double>(allocations);
  // Leave the levels whole for the benchmarks after this one.
  m.map->prepareTileTables(CRoutingMap::tables().tileCount);
  for (const uint32_t id : m.tileIds) {
    m.map->packTile(*m.access->getRoadTile(0, id, kRouter, kDecodeOptions), id, attributes, whole);
  }
}

void BM_PackLargestTile(benchmark::State& state) {
  packLargestTile(state, false);
}
BENCHMARK(BM_PackLargestTile)->Unit(benchmark::kMicrosecond);

void BM_PackLargestTileGeometryOnly(benchmark::State& state) {
  packLargestTile(state, true);
}
BENCHMARK(BM_PackLargestTileGeometryOnly)->Unit(benchmark::kMicrosecond);

void BM_TileSlopesWithElevationInMemory(benchmark::State& state) {
  if (!monaco().ready()) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  Monaco& m = monaco();
  m.map->loadFunctionalClasses();
  RoutingGraphTables& tables = CRoutingMap::tables();
  for (auto _ : state) {
    tables.slopesAttempted[m.largestId] = false;
    tables.slopesComplete[m.largestId] = false;
    m.map->computeTileSlopes(m.largestId, false);
  }
  state.counters["segments"] = static_cast<double>(tables.tileSegments[m.largestId].size());
}
BENCHMARK(BM_TileSlopesWithElevationInMemory)->Unit(benchmark::kMicrosecond);

// Keys of one tile's worth of nodes sharing their high word, as a compact tile's do.
std::vector<uint64_t> nodeKeys(std::size_t count) {
  std::vector<uint64_t> keys;
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back(uint64_t{0x1234} << 32 | (i * 4 + 1));
  return keys;
}

void BM_NodeIndexHitInTheCachedMap(benchmark::State& state) {
  NodeIndex index;
  const std::vector<uint64_t> keys = nodeKeys(1000);
  for (uint32_t i = 0; i < keys.size(); ++i)
    index.insert(keys[i], i);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.find(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_NodeIndexHitInTheCachedMap);

// Alternating high words: every lookup passes the one-entry cache.
void BM_NodeIndexHitPastTheCache(benchmark::State& state) {
  NodeIndex index;
  std::vector<uint64_t> keys = nodeKeys(1000);
  for (std::size_t i = 1; i < keys.size(); i += 2)
    keys[i] += uint64_t{1} << 32;
  for (uint32_t i = 0; i < keys.size(); ++i)
    index.insert(keys[i], i);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.find(keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_NodeIndexHitPastTheCache);

void BM_NodeIndexMiss(benchmark::State& state) {
  NodeIndex index;
  const std::vector<uint64_t> keys = nodeKeys(2000);
  for (uint32_t i = 0; i < 1000; ++i)
    index.insert(keys[i], i);
  std::size_t i = 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.find(keys[i]));
    i = i + 1 < keys.size() ? i + 1 : 1000;
  }
}
BENCHMARK(BM_NodeIndexMiss);

// Live traffic on the largest Monaco tile: a recording source holding 1,000 flow entries
// for it, both directions of its first 500 segments.
constexpr uint32_t kFlowEntries = 1000;

std::shared_ptr<RecordingTrafficSource>& installedSource() {
  static std::shared_ptr<RecordingTrafficSource> source;
  return source;
}

std::shared_ptr<RoutingTrafficSource> getInstalledSource() {
  return installedSource();
}

// Installs the source with the flow of the largest tile and switches live traffic on; false
// when the tile has too few segments for the entries.
bool useMonacoTraffic() {
  Monaco& m = monaco();
  m.map->loadFunctionalClasses();
  if (CRoutingMap::tables().tileSegments[m.largestId].size() * 2 < kFlowEntries)
    return false;
  std::vector<traffic_fixtures::FlowValue> values;
  for (uint32_t key = 0; key < kFlowEntries; ++key)
    values.push_back({static_cast<uint16_t>(key), static_cast<uint8_t>(20 + key % 100)});
  installedSource() = std::make_shared<RecordingTrafficSource>();
  installedSource()->flows[m.largestId] = traffic_fixtures::flow(values);
  setRoutingTrafficSourceGetter(&getInstalledSource);
  m.map->useLiveTraffic();
  return true;
}

void stopMonacoTraffic() {
  monaco().map->stopUsingLiveTraffic();
  setRoutingTrafficSourceGetter(nullptr);
  installedSource().reset();
}

void BM_TrafficUpdateOfOneTile(benchmark::State& state) {
  if (!monaco().ready()) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  if (!useMonacoTraffic()) {
    state.SkipWithError("the largest Monaco tile has fewer than 500 segments");
    return;
  }
  const std::vector<uint32_t> tiles = {monaco().largestId};
  for (auto _ : state)
    monaco().map->trafficUpdateCore(tiles);
  // A figure of an update that wrote nothing would measure only the lock.
  if (CRoutingMap::tables().tileSegments[monaco().largestId][0].words[3] >> 16 == 0)
    state.SkipWithError("the update left the tile without traffic");
  state.counters["flow_entries"] = kFlowEntries;
  state.counters["segments"] =
      static_cast<double>(CRoutingMap::tables().tileSegments[monaco().largestId].size());
  stopMonacoTraffic();
}
BENCHMARK(BM_TrafficUpdateOfOneTile)->Unit(benchmark::kMicrosecond);

// A search's wait for the read side of the routing-data lock while another thread writes
// the tile's traffic without pause: the time from asking to holding it, and the longest.
void BM_ReaderWaitUnderTrafficUpdates(benchmark::State& state) {
  if (!monaco().ready()) {
    state.SkipWithError("compiled Monaco data missing (set YPK_DATA_DIR)");
    return;
  }
  if (!useMonacoTraffic()) {
    state.SkipWithError("the largest Monaco tile has fewer than 500 segments");
    return;
  }
  const uint32_t tileId = monaco().largestId;
  std::atomic<bool> done{false};
  std::atomic<int64_t> updates{0};
  std::thread writer([&] {
    const std::vector<uint32_t> tiles = {tileId};
    while (!done.load(std::memory_order_relaxed)) {
      monaco().map->trafficUpdateCore(tiles);
      updates.fetch_add(1, std::memory_order_relaxed);
    }
  });
  using Clock = std::chrono::steady_clock;
  Clock::duration longest{};
  for (auto _ : state) {
    const Clock::time_point asked = Clock::now();
    std::shared_lock lock(CRoutingMap::routingDataLock());
    longest = std::max(longest, Clock::now() - asked);
    benchmark::DoNotOptimize(CRoutingMap::tables().tileSegments[tileId][0].words[3]);
  }
  done = true;
  writer.join();
  state.counters["longest_wait_us"] = std::chrono::duration<double, std::micro>(longest).count();
  state.counters["updates"] = static_cast<double>(updates.load());
  stopMonacoTraffic();
}
BENCHMARK(BM_ReaderWaitUnderTrafficUpdates)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
