// Road tile decoding from memory, raw and from the stored LZMA form.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/POITile.h"
#include "shared/vxcc/data/RoadTile.h"
#include "shared/vxcc/data/ShapeTile.h"
#include "shared/vxcc/data/StoredTileFile.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace {

void BM_RoadTileDecode(benchmark::State& state) {
  std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 1));
  const auto options = static_cast<uint32_t>(state.range(0));
  RoadTile tile;
  for (auto _ : state) {
    MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
    benchmark::DoNotOptimize(tile.decode(stream, 1, options));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoadTileDecode)->Arg(0)->Arg(0x19F);

void BM_StoredRoadTileDecode(benchmark::State& state) {
  const std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 1));
  const std::string stored = mapc::storedTileBytes(body, state.range(0) != 0);
  MemoryStream expanded(65536);
  RoadTile tile;
  for (auto _ : state) {
    decodeStoredTile(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), expanded);
    benchmark::DoNotOptimize(tile.decode(expanded, 1, 0x19F));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoredRoadTileDecode)->Arg(0)->Arg(1);

void BM_POITileDecode(benchmark::State& state) {
  std::string body = mapc::writePOITile(syntheticPOITile(800, 2));
  POITile tile;
  for (auto _ : state) {
    MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
    benchmark::DoNotOptimize(tile.decode(stream, 1, 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_POITileDecode);

void BM_ShapeTileDecode(benchmark::State& state) {
  std::string body = mapc::writeShapeTile(syntheticShapeTile(400, 4));
  ShapeTile tile;
  for (auto _ : state) {
    MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
    benchmark::DoNotOptimize(tile.decode(stream, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeTileDecode);

}  // namespace
