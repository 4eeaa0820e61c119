// Tile decoding from memory, raw and from the stored LZMA form: synthetic tiles, and every
// road, shape and POI tile of the compiled Monaco version.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/shared/vxcc/data/MonacoData.h"
#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/POITile.h"
#include "shared/vxcc/data/RoadTile.h"
#include "shared/vxcc/data/ShapeTile.h"
#include "shared/vxcc/data/StoredTileFile.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace {

// The options come from the argument and go straight to decode, so the two runs differ only in
// that value.
void BM_RoadTileDecode(benchmark::State& state) {
  std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 1));
  const auto options = static_cast<uint32_t>(state.range(0));
  RoadTile tile;
  for (auto _ : state) {
    // The stream is rebuilt every iteration so each decode reads the body from its first byte,
    // while one RoadTile object is reused.
    MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
    benchmark::DoNotOptimize(tile.decode(stream, 1, options));
  }
  // Bytes are the raw body size times iterations, for example 1,000 iterations of a 20,000-byte
  // body count 20,000,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoadTileDecode)->Arg(0)->Arg(0x19F);

// A nonzero argument stores the body in LZMA form, and each iteration expands it before decoding
// it.
void BM_StoredRoadTileDecode(benchmark::State& state) {
  const std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 1));
  const std::string stored = mapc::storedTileBytes(body, state.range(0) != 0);
  // One expansion buffer of 65536 bytes is reused by every iteration, and decode reads from it
  // after decodeStoredTile has filled it.
  MemoryStream expanded(65536);
  RoadTile tile;
  for (auto _ : state) {
    decodeStoredTile(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), expanded);
    benchmark::DoNotOptimize(tile.decode(expanded, 1, 0x19F));
  }
  // The body size is counted here too, not the stored size, so both arguments report bytes of the
  // same expanded body.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoredRoadTileDecode)->Arg(0)->Arg(1);

// Decodes the synthetic POI tile from a fresh stream each pass with options 0.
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

// The shape decode takes no options argument.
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

// One pass over every Monaco tile of the kind per iteration. Bytes are the expanded bodies,
// also when the stored LZMA form is expanded first (range(0) = 1), so the two figures compare.
template <typename Decode>
void decodeAllMonacoTiles(benchmark::State& state, MonacoKind kind, Decode decode) {
  MonacoData& monaco = monacoData();
  // Without loaded Monaco data the run is marked as failed and returns before entering the timing
  // loop.
  if (!monaco.loaded()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  const bool stored = state.range(0) != 0;
  // The tiles are copied into a local vector because each raw body is wrapped through a non-const
  // data() pointer.
  std::vector<MonacoTile> tiles = monaco.of(kind);
  MemoryStream expanded(65536);
  for (auto _ : state) {
    for (MonacoTile& tile : tiles) {
      if (stored) {
        // The stored form goes through the shared expansion buffer. The raw form is read in place
        // from the tile's own body.
        decodeStoredTile(reinterpret_cast<const uint8_t*>(tile.stored.data()), tile.stored.size(),
                         expanded);
        benchmark::DoNotOptimize(decode(expanded, tile.id));
      } else {
        MemoryStream body(reinterpret_cast<uint8_t*>(tile.body.data()), tile.body.size());
        benchmark::DoNotOptimize(decode(body, tile.id));
      }
    }
  }
  const auto passes = static_cast<double>(state.iterations());
  // Bytes per pass come from bodyBytes(kind), the expanded total, regardless of the lzma argument.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(monaco.bodyBytes(kind)));
  // The rate counts tiles rather than passes. For example, 10 passes over 300 tiles in one second
  // report 3,000 tiles/s.
  state.counters["tiles/s"] =
      benchmark::Counter(passes * static_cast<double>(tiles.size()), benchmark::Counter::kIsRate);
  state.counters["tiles"] = static_cast<double>(tiles.size());
}

// range(0): stored LZMA form; range(1): road decode options.
void BM_MonacoRoadTilesDecode(benchmark::State& state) {
  // The second argument carries the decode options, and the first selects the stored form inside
  // decodeAllMonacoTiles.
  const auto options = static_cast<uint32_t>(state.range(1));
  RoadTile tile;
  // The lambda captures the tile by reference, so one RoadTile decodes every Monaco tile in turn.
  // The tile id is passed as a signed 32-bit value.
  decodeAllMonacoTiles(state, MonacoKind::kRoad, [&](MemoryStream& body, uint32_t id) {
    return tile.decode(body, static_cast<int32_t>(id), options);
  });
}
// All four pairings of stored form and the two option values.
BENCHMARK(BM_MonacoRoadTilesDecode)
    ->ArgNames({"lzma", "options"})
    ->Args({0, 0})
    ->Args({0, 0x19F})
    ->Args({1, 0})
    ->Args({1, 0x19F})
    ->Unit(benchmark::kMicrosecond);

void BM_MonacoPOITilesDecode(benchmark::State& state) {
  POITile tile;
  decodeAllMonacoTiles(state, MonacoKind::kPOI, [&](MemoryStream& body, uint32_t id) {
    return tile.decode(body, static_cast<int32_t>(id), 0);
  });
}
// Raw and stored POI passes, with decode options fixed at 0.
BENCHMARK(BM_MonacoPOITilesDecode)->ArgName("lzma")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MonacoShapeTilesDecode(benchmark::State& state) {
  ShapeTile tile;
  // Shape decode gets the id without the cast used by the other two kinds.
  decodeAllMonacoTiles(state, MonacoKind::kShape,
                       [&](MemoryStream& body, uint32_t id) { return tile.decode(body, id); });
}
BENCHMARK(BM_MonacoShapeTilesDecode)
    ->ArgName("lzma")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
