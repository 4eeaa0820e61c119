// Attribute binding and the nearest-segment searches over one synthetic road tile, and over
// every level-5 road tile of the compiled Monaco version.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/shared/vxcc/data/MonacoData.h"
#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/formats/RoadTile.h"

namespace {

// Measures the road tile queries: attribute binding, the near-segment search, the nearest-segment
// search and the collection of segments for matching. The small cases decode one synthetic road
// tile, bind it to seven hand-made attribute records and query a point 2000 units in from the
// corner of its box. The Monaco cases decode and bind every level-5 road tile once, in a
// process-wide static, then time one pass over all of them per iteration with their own clock.
// Each search clears its result container before the call, so results never pile up across calls.
RoadTile decodedTile() {
  std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 3));
  MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
  RoadTile tile;
  tile.decode(stream, 1, 0x19F);
  return tile;
}

// Seven 8-byte records that differ only in their fifth byte, 10 through 16; callers pass
// records.size() / 8, here 56 / 8 = 7, as the record count.
std::vector<uint8_t> attributeRecords() {
  std::vector<uint8_t> records;
  for (int type = 0; type < 7; ++type) {
    const uint8_t record[8] = {1, 5, 50, 0, static_cast<uint8_t>(10 + type), 0, 0, 0};
    records.insert(records.end(), record, record + 8);
  }
  return records;
}

void BM_BindAttributes(benchmark::State& state) {
  RoadTile tile = decodedTile();
  const std::vector<uint8_t> records = attributeRecords();
  for (auto _ : state) {
    // Only the first iteration meets an unbound tile; every later one binds the same tile again.
    benchmark::DoNotOptimize(tile.bindAttributes({records.data(), records.size() / 8}));
  }
}
BENCHMARK(BM_BindAttributes)->Unit(benchmark::kMicrosecond);

void BM_FindSegmentsNear(benchmark::State& state) {
  const RoadTile tile = decodedTile();
  std::multimap<float, NearSegment> found;
  for (auto _ : state) {
    // Cleared every iteration, so the multimap holds only this call's hits and does not grow with
    // the iteration count.
    found.clear();
    benchmark::DoNotOptimize(
        tile.findSegmentsNear(tile.box.x0 + 2000, tile.box.y0 + 2000, found, 50.0f, 1, 0, nullptr));
  }
}
BENCHMARK(BM_FindSegmentsNear)->Unit(benchmark::kMicrosecond);

void BM_FindNearestSegment(benchmark::State& state) {
  const RoadTile tile = decodedTile();
  const std::vector<uint8_t> records = attributeRecords();
  uint32_t segment = 0;
  float distance = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tile.findNearestSegment(tile.box.x0 + 2000, tile.box.y0 + 2000,
                                                     segment, distance,
                                                     {records.data(), records.size() / 8}));
  }
}
BENCHMARK(BM_FindNearestSegment)->Unit(benchmark::kMicrosecond);

void BM_CollectSegmentsForMatching(benchmark::State& state) {
  const RoadTile tile = decodedTile();
  const std::vector<uint8_t> records = attributeRecords();
  std::vector<SegmentForMatching> found;
  for (auto _ : state) {
    found.clear();
    benchmark::DoNotOptimize(tile.collectSegmentsForMatching({records.data(), records.size() / 8},
                                                             1, tile.box.x0 + 2000,
                                                             tile.box.y0 + 2000, 30.0f, found));
  }
}
BENCHMARK(BM_CollectSegmentsForMatching)->Unit(benchmark::kMicrosecond);

// A Monaco level-5 road tile, decoded with every option and bound, with a query point on
// its middle road point.
struct MonacoRoadTile {
  RoadTile tile;
  int32_t x = 0;
  int32_t y = 0;
};

std::vector<MonacoRoadTile>& monacoLevel5Tiles() {
  // Built on the first call and kept for the process; if the data or the roads index fails to
  // load, the empty vector is kept as well, and every Monaco case skips.
  static std::vector<MonacoRoadTile> tiles = [] {
    std::vector<MonacoRoadTile> decoded;
    MonacoData& monaco = monacoData();
    TileIndexTree roads;
    if (!monaco.loaded() || !roads.loadFromFile((monaco.versionFolder / "meta/roads").string())) {
      return decoded;
    }
    constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
    std::vector<uint32_t> ids;
    // A box over the whole int32 range, with levels 5 to 5, selects the id of every level-5 tile
    // in the index.
    roads.query({kLow, kLow, kHigh, kHigh}, 5, 5, ids);
    const RoadAttributeTable table = monaco.attributeTable();
    for (MonacoTile& stored : monaco.of(MonacoKind::kRoad)) {
      if (std::find(ids.begin(), ids.end(), stored.id) == ids.end()) {
        continue;
      }
      MonacoRoadTile entry;
      MemoryStream body(reinterpret_cast<uint8_t*>(stored.body.data()), stored.body.size());
      // A tile that fails to decode or bind, or has no points, is dropped, so the middle-point
      // step never indexes an empty vector.
      if (!entry.tile.decode(body, static_cast<int32_t>(stored.id), 0x19F) ||
          !entry.tile.bindAttributes(table) || entry.tile.points.empty()) {
        continue;
      }
      // The query point adds box.x0 and box.y0 to the point; with 9 points, the middle one is
      // index 4.
      const MercatorPosition& middle = entry.tile.points[entry.tile.points.size() / 2];
      entry.x = entry.tile.box.x0 + middle.x;
      entry.y = entry.tile.box.y0 + middle.y;
      decoded.push_back(std::move(entry));
    }
    return decoded;
  }();
  return tiles;
}

// One pass over the level-5 tiles per iteration; us/tile is the time per tile.
template <typename Query>
void queryMonacoLevel5Tiles(benchmark::State& state, Query query) {
  std::vector<MonacoRoadTile>& tiles = monacoLevel5Tiles();
  if (tiles.empty()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  // The clock starts after the tiles are built, so the one-time decode is not counted in us/tile.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (MonacoRoadTile& entry : tiles) {
      benchmark::DoNotOptimize(query(entry));
    }
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  state.counters["tiles"] = static_cast<double>(tiles.size());
  // For example, 3 iterations over 40 tiles in 1200 us gives 1200 / 120 = 10 us/tile.
  state.counters["us/tile"] = elapsed.count() / (static_cast<double>(state.iterations()) *
                                                 static_cast<double>(tiles.size()));
}

void BM_MonacoBindAttributes(benchmark::State& state) {
  // The tiles were already bound to a table when they were built, so each call binds again.
  const RoadAttributeTable table = monacoData().attributeTable();
  queryMonacoLevel5Tiles(state,
                         [&](MonacoRoadTile& entry) { return entry.tile.bindAttributes(table); });
}
BENCHMARK(BM_MonacoBindAttributes)->Unit(benchmark::kMicrosecond);

void BM_MonacoFindSegmentsNear(benchmark::State& state) {
  std::multimap<float, NearSegment> found;
  queryMonacoLevel5Tiles(state, [&](MonacoRoadTile& entry) {
    found.clear();
    return entry.tile.findSegmentsNear(entry.x, entry.y, found, 50.0f, 1, 0, nullptr);
  });
}
BENCHMARK(BM_MonacoFindSegmentsNear)->Unit(benchmark::kMicrosecond);

void BM_MonacoCollectSegmentsForMatching(benchmark::State& state) {
  const RoadAttributeTable table = monacoData().attributeTable();
  std::vector<SegmentForMatching> found;
  queryMonacoLevel5Tiles(state, [&](MonacoRoadTile& entry) {
    found.clear();
    return entry.tile.collectSegmentsForMatching(table, 1, entry.x, entry.y, 30.0f, found);
  });
}
BENCHMARK(BM_MonacoCollectSegmentsForMatching)->Unit(benchmark::kMicrosecond);

}  // namespace
