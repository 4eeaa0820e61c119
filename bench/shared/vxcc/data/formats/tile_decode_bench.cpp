// Tile decoding from memory, raw and from the stored LZMA form: synthetic tiles, and every
// road, shape and POI tile of the compiled Monaco version, also against the LZMA decode
// alone with the LZMA SDK and with liblzma.
#include <LzmaDec.h>
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "bench/shared/vxcc/data/MonacoData.h"
#include "bench/shared/vxcc/data/SyntheticTiles.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "tools/mapc/format/StoredTileWriter.h"

namespace {

// Times decoding of road, POI and shape tiles from memory and, for roads and the Monaco tiles,
// from the stored form, which decodeStoredTile first expands into a reused 65536-byte stream. The
// synthetic cases build one tile with the mapc writers and decode it over and over; the Monaco
// cases decode every tile of a kind per iteration. The last case hands measurePair two passes over
// the same stored tiles: the full expand-and-decode, and a bare LZMA expansion written straight
// against the LZMA SDK or liblzma. This lets the tile decoder's cost be set against the
// decompression alone.
void BM_RoadTileDecode(benchmark::State& state) {
  std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 1));
  // range(0) is the options word, so Arg(0) and Arg(0x19F) time the decode with none and with
  // those options.
  const auto options = static_cast<uint32_t>(state.range(0));
  RoadTile tile;
  for (auto _ : state) {
    // A new stream over the same body each iteration, so every decode reads from the first byte.
    MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
    benchmark::DoNotOptimize(tile.decode(stream, 1, options));
  }
  // Counts the unstored body size, so MB/s compares with the stored case below.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["tiles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoadTileDecode)->Arg(0)->Arg(0x19F);

void BM_StoredRoadTileDecode(benchmark::State& state) {
  const std::string body = mapc::writeRoadTile(syntheticRoadTile(500, 1));
  // range(0) becomes the bool argument of storedTileBytes, so Arg(0) and Arg(1) time both stored
  // forms it writes.
  const std::string stored = mapc::storedTileBytes(body, state.range(0) != 0);
  // One 65536-byte stream shared by every expansion in the loop.
  MemoryStream expanded(65536);
  RoadTile tile;
  for (auto _ : state) {
    // The result of decodeStoredTile is not checked here; tile.decode reads whatever expanded then
    // holds.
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

// One pass over every Monaco tile of the kind per iteration. Bytes are the expanded bodies,
// also when the stored LZMA form is expanded first (range(0) = 1), so the two figures compare.
template <typename Decode>
void decodeAllMonacoTiles(benchmark::State& state, MonacoKind kind, Decode decode) {
  MonacoData& monaco = monacoData();
  if (!monaco.loaded()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  // range(0) picks one path for the whole run, not per tile.
  const bool stored = state.range(0) != 0;
  std::vector<MonacoTile> tiles = monaco.of(kind);
  MemoryStream expanded(65536);
  for (auto _ : state) {
    for (MonacoTile& tile : tiles) {
      if (stored) {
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(monaco.bodyBytes(kind)));
  // kIsRate divides by the measured time: 10 passes over 200 tiles in 0.5 s reads as 4000 tiles/s.
  state.counters["tiles/s"] =
      benchmark::Counter(passes * static_cast<double>(tiles.size()), benchmark::Counter::kIsRate);
  state.counters["tiles"] = static_cast<double>(tiles.size());
}

// range(0): stored LZMA form; range(1): road decode options.
void BM_MonacoRoadTilesDecode(benchmark::State& state) {
  const auto options = static_cast<uint32_t>(state.range(1));
  RoadTile tile;
  decodeAllMonacoTiles(state, MonacoKind::kRoad, [&](MemoryStream& body, uint32_t id) {
    return tile.decode(body, static_cast<int32_t>(id), options);
  });
}
// Four runs: raw and stored bodies, each with options 0 and 0x19F.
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
BENCHMARK(BM_MonacoPOITilesDecode)->ArgName("lzma")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MonacoShapeTilesDecode(benchmark::State& state) {
  ShapeTile tile;
  decodeAllMonacoTiles(state, MonacoKind::kShape,
                       [&](MemoryStream& body, uint32_t id) { return tile.decode(body, id); });
}
BENCHMARK(BM_MonacoShapeTilesDecode)
    ->ArgName("lzma")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The LZMA decode alone of a stored tile, as a plain user of each library writes it: the body's
// size is known, so the whole body expands in one call into a ready buffer.
enum class LzmaLibrary { kSdk = 0, kLiblzma = 1 };

// Allocator callbacks for the LZMA SDK that pass straight to malloc and free; the first argument,
// the allocator itself, is unused.
void* sdkAllocate(void*, size_t size) {
  return std::malloc(size);
}
void sdkRelease(void*, void* address) {
  std::free(address);
}
ISzAlloc sdkAllocator{sdkAllocate, sdkRelease};

// Byte 0 of the stored tile is a flag: 0 means the body follows as is and is copied. Otherwise
// LZMA_PROPS_SIZE property bytes follow, then the packed stream, so a 1000-byte stored tile leaves
// 1000 - 1 - 5 = 994 packed bytes. The result is true only when the whole body was produced.
bool lzmaDecodeAlone(LzmaLibrary library, const MonacoTile& tile, std::vector<uint8_t>& out) {
  const auto* stored = reinterpret_cast<const uint8_t*>(tile.stored.data());
  out.resize(tile.body.size());
  if (stored[0] == 0) {
    std::memcpy(out.data(), stored + 1, out.size());
    return true;
  }
  const uint8_t* properties = stored + 1;
  const uint8_t* packed = properties + LZMA_PROPS_SIZE;
  const size_t packedSize = tile.stored.size() - 1 - LZMA_PROPS_SIZE;
  if (library == LzmaLibrary::kSdk) {
    SizeT outSize = out.size();
    SizeT inSize = packedSize;
    ELzmaStatus status;
    // LZMA_FINISH_ANY lets the decode end once out is full without an end mark; outSize must still
    // equal the body size, so a short output fails.
    return LzmaDecode(out.data(), &outSize, packed, &inSize, properties, LZMA_PROPS_SIZE,
                      LZMA_FINISH_ANY, &status, &sdkAllocator) == SZ_OK &&
           outSize == out.size();
  }
  // LZMA1EXT reads the same property bytes as the SDK and takes the expanded size from
  // ext_size_low and ext_size_high, set below.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  // With a null allocator, liblzma allocates the options with malloc, which is why they are
  // released with std::free after the decode.
  if (lzma_properties_decode(&filters[0], nullptr, properties, LZMA_PROPS_SIZE) != LZMA_OK) {
    return false;
  }
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  options->ext_flags = 0;
  options->ext_size_low = static_cast<uint32_t>(out.size());
  options->ext_size_high = 0;
  size_t inPosition = 0;
  size_t outPosition = 0;
  const lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, packed, &inPosition, packedSize,
                                                 out.data(), &outPosition, out.size());
  std::free(options);
  return result == LZMA_OK && outPosition == out.size();
}

// Every Monaco tile of a kind expanded and decoded, against the LZMA decode alone of the same
// stored tiles. range(0): the tile kind (MonacoKind); range(1): the reference library.
void BM_MonacoTilesAgainstLzma(benchmark::State& state) {
  MonacoData& monaco = monacoData();
  if (!monaco.loaded()) {
    state.SkipWithError(kMonacoMissing);
    return;
  }
  // Both arguments are cast straight to the enums; ArgsProduct below gives 3 kinds × 2 libraries =
  // 6 runs.
  const auto kind = static_cast<MonacoKind>(state.range(0));
  const auto library = static_cast<LzmaLibrary>(state.range(1));
  const std::vector<MonacoTile>& tiles = monaco.of(kind);
  MemoryStream expanded(65536);
  RoadTile road;
  POITile poi;
  ShapeTile shape;
  // Expands into the shared stream, then decodes with this run's decoder; a failed expansion or a
  // kind outside the three returns false.
  auto decode = [&](const MonacoTile& tile) {
    if (!decodeStoredTile(reinterpret_cast<const uint8_t*>(tile.stored.data()),
                          tile.stored.size(), expanded)) {
      return false;
    }
    const auto id = static_cast<int32_t>(tile.id);
    switch (kind) {
      case MonacoKind::kRoad:
        return road.decode(expanded, id, 0x19F);
      case MonacoKind::kPOI:
        return poi.decode(expanded, id, 0);
      case MonacoKind::kShape:
        return shape.decode(expanded, tile.id);
    }
    return false;
  };
  // Reused by every lzmaDecodeAlone call, which resizes it to each tile's body.
  std::vector<uint8_t> body;
  // measurePair gets the full decode pass first and the LZMA-only pass second; std::all_of ends a
  // pass at the first tile that fails.
  measurePair(
      state,
      [&] {
        return std::all_of(tiles.begin(), tiles.end(),
                           [&](const MonacoTile& tile) { return decode(tile); });
      },
      [&] {
        return std::all_of(tiles.begin(), tiles.end(), [&](const MonacoTile& tile) {
          return lzmaDecodeAlone(library, tile, body);
        });
      });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(monaco.bodyBytes(kind)));
  state.counters["tiles"] = static_cast<double>(tiles.size());
}
// With UseManualTime, the reported time comes from state.SetIterationTime rather than the loop
// clock; MinTime(2.0) asks for at least two seconds per run.
BENCHMARK(BM_MonacoTilesAgainstLzma)
    ->ArgNames({"kind", "liblzma"})
    ->ArgsProduct({{static_cast<int64_t>(MonacoKind::kRoad), static_cast<int64_t>(MonacoKind::kPOI),
                    static_cast<int64_t>(MonacoKind::kShape)},
                   {static_cast<int64_t>(LzmaLibrary::kSdk),
                    static_cast<int64_t>(LzmaLibrary::kLiblzma)}})
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
