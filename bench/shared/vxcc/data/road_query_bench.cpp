// Attribute binding and the nearest-segment search over one road tile.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/RoadTile.h"

namespace {

// Writes a synthetic road tile to bytes and decodes it back from memory, so every benchmark below
// queries the same decoded tile.
RoadTile decodedTile() {
  std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 3));
  // MemoryStream takes a non-const byte pointer, which is why body is a non-const string and
  // data() is cast.
  MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
  RoadTile tile;
  tile.decode(stream, 1, 0x19F);
  return tile;
}

// Seven 8-byte records that differ only in their fifth byte, which runs from 10 to 16.
std::vector<uint8_t> attributeRecords() {
  std::vector<uint8_t> records;
  for (int type = 0; type < 7; ++type) {
    const uint8_t record[8] = {1, 5, 50, 0, static_cast<uint8_t>(10 + type), 0, 0, 0};
    records.insert(records.end(), record, record + 8);
  }
  return records;
}

// The tile stays non-const so bindAttributes can be called on it. Every iteration binds the same
// seven records to the same tile, so all calls but the first run on a tile that has already been
// bound.
void BM_BindAttributes(benchmark::State& state) {
  RoadTile tile = decodedTile();
  const std::vector<uint8_t> records = attributeRecords();
  for (auto _ : state) {
    // The span length is the record count, records.size() / 8 = 7, not the byte count.
    benchmark::DoNotOptimize(tile.bindAttributes({records.data(), records.size() / 8}));
  }
}
BENCHMARK(BM_BindAttributes)->Unit(benchmark::kMicrosecond);

// The query point sits 2000 units in from the tile box's lower corner on both axes, and the radius
// argument is 50.0f.
void BM_FindSegmentsNear(benchmark::State& state) {
  const RoadTile tile = decodedTile();
  std::multimap<float, NearSegment> found;
  for (auto _ : state) {
    // The multimap is cleared on each pass so every call starts empty and the map does not keep
    // growing across iterations.
    found.clear();
    benchmark::DoNotOptimize(
        tile.findSegmentsNear(tile.box.x0 + 2000, tile.box.y0 + 2000, found, 50.0f, 1, 0, nullptr));
  }
}
BENCHMARK(BM_FindSegmentsNear)->Unit(benchmark::kMicrosecond);

// segment and distance are output arguments reused by every call.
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

// found is cleared each pass but keeps its capacity, so after the first iteration the vector need
// not reallocate for the same result size.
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

}  // namespace
