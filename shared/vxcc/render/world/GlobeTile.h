#pragma once

#include <cstdint>
#include <vector>

// One texture tile of a globe layer. Its index data keeps four 2-bit palette indexes
// per byte (first texel in the lowest bits), so the tile can be recoloured.
struct GlobeTile {
  int32_t firstVertex = 0;
  uint8_t loaded = 0;
  uint32_t texture = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indexData;
};

// A globe tile read by the worker, on its way to the GL thread: RGB 5-6-5 texels and the
// index data they were expanded from.
struct GlobeTilePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> texels;
  std::vector<uint8_t> indexData;
};
