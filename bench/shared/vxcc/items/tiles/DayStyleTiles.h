#pragma once

// The kit's day style in the slot of a tile builder that reads no map access, and the
// Monaco tiles it builds, decoded once from the data in memory. Without the Monaco data
// nothing is loaded and the tile lists stay empty.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/shared/vxcc/data/MonacoData.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/style/StyleCollection.h"

struct DayStyleTiles {
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  std::unique_ptr<TileRenderBuilder> builder;

  // False without the Monaco data.
  bool load() {
    if (!monacoData().loaded()) {
      return false;
    }
    const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
    style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
    style.load();
    slot.store(&style);
    builder = std::make_unique<TileRenderBuilder>(&slot, nullptr);
    return true;
  }

  // The stored tiles of `kind` that decode(tile, stream, id) reads whole.
  template <typename Tile, typename Decode>
  static std::vector<std::shared_ptr<Tile>> decodeAll(MonacoKind kind, Decode&& decode) {
    std::vector<std::shared_ptr<Tile>> tiles;
    for (MonacoTile& stored : monacoData().of(kind)) {
      std::vector<uint8_t> body(stored.body.begin(), stored.body.end());
      MemoryStream stream(body.data(), body.size());
      auto tile = std::make_shared<Tile>();
      if (decode(*tile, stream, stored.id)) {
        tiles.push_back(std::move(tile));
      }
    }
    return tiles;
  }
};

// The per-tile counters of a cold build pass: the build times' median and maximum, and the
// vertex floats, bytes (under `bytesName`) and allocations per tile.
inline void reportPerTile(benchmark::State& state, std::vector<double>& micros, double tiles,
                          std::size_t floats, const char* bytesName, std::size_t bytes,
                          std::size_t allocations) {
  std::sort(micros.begin(), micros.end());
  state.counters["tiles"] = tiles;
  state.counters["us_p50"] = micros.empty() ? 0.0 : micros[micros.size() / 2];
  state.counters["us_max"] = micros.empty() ? 0.0 : micros.back();
  state.counters["floats_per_tile"] = static_cast<double>(floats) / tiles;
  state.counters[bytesName] = static_cast<double>(bytes) / tiles;
  state.counters["allocs_per_tile"] = static_cast<double>(allocations) / tiles;
}
