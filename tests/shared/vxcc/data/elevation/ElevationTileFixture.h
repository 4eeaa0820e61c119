#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

// Hand-made elevation tiles and indexes for tests, written without the map compiler so that
// a fault in its writer cannot hide one in the reader.
//
// A tile holds 513 x 513 signed 16-bit deltas d[r][c], row by row from the north-west
// corner, against the prediction h[r][c] = h[r-1][c] + h[r][c-1] - h[r-1][c-1] (missing
// neighbours 0); heights are 4 * h metres.
namespace elevation_fixture {

constexpr int kSide = 513;
constexpr int kSamples = kSide * kSide;
using Deltas = std::vector<int16_t>;

// The id of Mercator (32768 * 5 + 7, 32768 * 9) at level 1.
constexpr uint32_t kExampleTileId = (1u << 20) | (5u << 10) | 9u;

constexpr uint32_t tileId(uint32_t x, uint32_t y, uint32_t level = 1) {
  return (level & 0x3F) << 20 | (x & 0x3FF) << 10 | (y & 0x3FF);
}

// All deltas 0: 0 m everywhere.
inline Deltas flat() {
  return Deltas(kSamples, 0);
}

// A single delta at [0][0]: every sample inherits it, 4 * value metres everywhere.
inline Deltas level(int16_t steps) {
  Deltas deltas = flat();
  deltas[0] = steps;
  return deltas;
}

// 4 m everywhere.
inline Deltas oneDelta() {
  return level(1);
}

// 400 m everywhere.
inline Deltas plateau() {
  return level(100);
}

// d[0][c] = 1 for c >= 1: 4c metres at column c, in every row.
inline Deltas ramp() {
  Deltas deltas = flat();
  for (int c = 1; c < kSide; ++c) {
    deltas[c] = 1;
  }
  return deltas;
}

// The deltas as little-endian bytes, as a tile holds them once expanded.
inline std::vector<uint8_t> rawBytes(const Deltas& deltas) {
  std::vector<uint8_t> bytes;
  bytes.reserve(deltas.size() * 2);
  for (const int16_t delta : deltas) {
    const auto value = static_cast<uint16_t>(delta);
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  return bytes;
}

// Any bytes as the engine's LZMA container (5 property bytes, no size field).
inline std::vector<uint8_t> packBytes(const std::vector<uint8_t>& raw) {
  MemoryStream packed(1024);
  uint32_t length = static_cast<uint32_t>(raw.size());
  if (!lzmaCompressBuffer(raw.data(), length, packed)) {
    return {};
  }
  return std::vector<uint8_t>(packed.start(), packed.dataEnd());
}

// The tile file's bytes.
inline std::vector<uint8_t> pack(const Deltas& deltas) {
  return packBytes(rawBytes(deltas));
}

// "world/x%04dy%04dl%d.hgt": the tile's name under a data folder and its download key.
inline std::string tileName(int x, int y, int level = 1) {
  char name[64];
  std::snprintf(name, sizeof name, "world/x%04dy%04dl%d.hgt", x, y, level);
  return name;
}

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes the tile (x, y) under the data folder (which holds "world/").
inline bool writeTile(const std::string& dataFolder, int x, int y, const Deltas& deltas,
                      int level = 1) {
  return writeFile(dataFolder + "/" + tileName(x, y, level), pack(deltas));
}

// An index file's bytes: a 32-byte header, one entry per level, then the bitmaps, with the
// bit of every listed tile (x, y) of the level set.
inline std::vector<uint8_t> indexBytes(
    const std::vector<std::pair<uint32_t, std::vector<std::pair<int, int>>>>& levels) {
  std::vector<uint8_t> bytes(32, 0);
  const auto put = [&bytes](std::size_t at, uint32_t value) {
    if (bytes.size() < at + 4) {
      bytes.resize(at + 4, 0);
    }
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  };
  put(8, 32);
  put(16, static_cast<uint32_t>(levels.size()));
  std::size_t bitmapAt = 32 + 16 * levels.size();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const uint32_t perAxis = 1024 / levels[i].first;
    int shift = 0;
    while ((1u << shift) < perAxis) {
      ++shift;
    }
    std::vector<uint32_t> words((static_cast<std::size_t>(perAxis) * perAxis + 31) / 32, 0);
    for (const auto& [x, y] : levels[i].second) {
      const uint32_t bit = static_cast<uint32_t>(x) << shift | static_cast<uint32_t>(y);
      words[bit >> 5] |= 1u << (bit & 31);
    }
    put(32 + 16 * i, levels[i].first);
    put(32 + 16 * i + 8, static_cast<uint32_t>(bitmapAt));
    for (const uint32_t word : words) {
      put(bitmapAt, word);
      bitmapAt += 4;
    }
  }
  return bytes;
}

// A level-1 index listing the tiles, written to the path (a version's "meta/elevations").
inline bool writeIndex(const std::string& path, const std::vector<std::pair<int, int>>& tiles) {
  return writeFile(path, indexBytes({{1, tiles}}));
}

}  // namespace elevation_fixture
