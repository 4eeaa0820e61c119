#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

// Tells land from water along one parallel: fills `land` with a byte a longitude, 1 where
// (longitudes[i], latitude) is land, 0 where it is water.
using LandAlongParallel = std::function<void(double latitude, const std::vector<double>& longitudes,
                                             std::vector<uint8_t>& land)>;

// A world texture tile: on level L the world of 2^25 Mercator units is cut into squares
// of 2^(22 - L) units, rows and columns counted from 1 at the north-west corner.
struct TextureTileKey {
  int32_t level = 0;
  uint32_t row = 0;
  uint32_t column = 0;
  friend auto operator<=>(const TextureTileKey&, const TextureTileKey&) = default;
};

// The square of a tile, edges included.
TileBox textureTileBox(const TextureTileKey& key);

// The tiles of levels firstLevel..lastLevel (0 to 22) whose squares meet `box`, edges
// included, ordered by level, row and column. Empty for an empty box or one outside the
// world.
std::vector<TextureTileKey> textureTilesOver(const TileBox& box, int32_t firstLevel,
                                             int32_t lastLevel);

// The part of an extract's box that the tiles of `level` paint as land: a pixel and a half
// in from each side, so that the filtered edge of its land stays inside the box, where the
// extract's own sea covers it, and draws no line of land over the sea around the box.
TileBox textureLandBox(const TileBox& box, int32_t level);

// "L%d/row_%d/wtxtr_l%d_r%d_c%d.txp", the tile's file below a textures folder.
std::string textureTilePath(const TextureTileKey& key);

// The decoded tile: 512 rows of 128 bytes from the northern edge, four two-bit pixels a
// byte with the leftmost in the low bits. A pixel is land (1) when its centre lies in
// `land` or `world` (when given) tells land there, sea (0) otherwise.
std::string landTexturePayload(const TextureTileKey& key, const TileBox& land,
                               const LandAlongParallel& world = {});

// The ".txp" content: the payload as one zlib stream. Empty on a compression failure.
std::string landTextureTile(const TextureTileKey& key, const TileBox& land,
                            const LandAlongParallel& world = {});

}  // namespace mapc
