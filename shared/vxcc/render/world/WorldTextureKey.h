#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

// One tile of the world texture pyramid. A tile of layer L (-1 upward) is a square of
// 2^(22 - L) Mercator units; rows and columns count from 1 at the north-west corner.
// Keys sort by layer, then row, then column, so the coarse tiles come first.
struct WorldTextureKey {
  int32_t layer = 0;
  uint16_t row = 0;
  uint16_t column = 0;

  friend auto operator<=>(const WorldTextureKey&, const WorldTextureKey&) = default;

  // The tile of the next coarser layer that covers this one.
  WorldTextureKey parent() const {
    return {layer - 1, static_cast<uint16_t>((row + 1) / 2),
            static_cast<uint16_t>((column + 1) / 2)};
  }
};

struct WorldTextureKeyHash {
  std::size_t operator()(const WorldTextureKey& key) const {
    return static_cast<std::size_t>(static_cast<uint32_t>(key.row) << 18 |
                                    ((static_cast<uint32_t>(key.column) << 4) & 0x3FFF0u) |
                                    (static_cast<uint32_t>(key.layer) & 0xFu));
  }
};

// The pyramid's geometry: the first layer, the side of a tile and the tiles per side.
inline constexpr int32_t kWorldTextureFirstLayer = -1;
inline constexpr double kWorldTextureWorldSide = 33554432.0;

inline double worldTextureTileSide(int32_t layer) {
  return layer >= 22 ? 1.0 : static_cast<double>(int64_t{1} << (22 - layer));
}

inline int32_t worldTextureTilesPerSide(int32_t layer) {
  return static_cast<int32_t>(kWorldTextureWorldSide / worldTextureTileSide(layer));
}
