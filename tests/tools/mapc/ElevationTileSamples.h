#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

// Reads an elevation tile file back as the map compiler's tests check it: the LZMA
// container expanded to 513 x 513 little-endian deltas, which sum up along the prediction
// (north, west, north-west) in 16-bit arithmetic to heights in 4 m steps.
struct ElevationTileSamples {
  static constexpr int kSide = 513;

  std::vector<int16_t> deltas;
  std::vector<int16_t> steps;

  int metresAt(int row, int column) const { return 4 * steps[row * kSide + column]; }

  // Nothing when the file does not expand to exactly the samples.
  static std::optional<ElevationTileSamples> read(const std::string& file) {
    MemoryStream expanded(static_cast<size_t>(kSide) * kSide * 2);
    uint32_t length = static_cast<uint32_t>(file.size());
    if (!lzmaDecompressBuffer(reinterpret_cast<const uint8_t*>(file.data()), length, expanded) ||
        expanded.size() != static_cast<size_t>(kSide) * kSide * 2) {
      return std::nullopt;
    }
    ElevationTileSamples tile;
    const uint8_t* bytes = expanded.start();
    for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i) {
      tile.deltas.push_back(static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
    tile.steps.resize(tile.deltas.size());
    const auto at = [&tile](int r, int c) {
      return static_cast<uint16_t>(tile.steps[r * kSide + c]);
    };
    for (int r = 0; r < kSide; ++r) {
      for (int c = 0; c < kSide; ++c) {
        const int prediction = r == 0   ? (c == 0 ? 0 : at(0, c - 1))
                               : c == 0 ? at(r - 1, 0)
                                        : at(r - 1, c) + at(r, c - 1) - at(r - 1, c - 1);
        tile.steps[r * kSide + c] = static_cast<int16_t>(
            static_cast<uint16_t>(prediction + static_cast<uint16_t>(tile.deltas[r * kSide + c])));
      }
    }
    return tile;
  }
};
