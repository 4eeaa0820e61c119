#pragma once

#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/format/WorldTextureTiles.h"

namespace mapc {

struct TextureTile {
  TextureTileKey key;
  std::string bytes;  // the tile's ".txp" content
};

inline constexpr uint32_t kTexturePackageMagic = 0x01ABCDEF;

// The ".txg" texture package, all numbers little-endian:
//   0  u32 magic 0x01ABCDEF
//   4  i32 x0, y0, x1, y1 of the region (Mercator units, edges included)
//   20 u32 entry count N
//   24 N entries of u32 row, u32 column, u32 level, u32 data offset from the file start,
//      u32 data length
//   then the tiles' data back to back in entry order, and the magic again as the last
//   four bytes.
// Entries follow the order of `tiles`. False (and `file` left empty) when the file would
// pass 4 GiB.
bool writeTexturePackage(const TileBox& region, const std::vector<TextureTile>& tiles,
                         std::string& file);

}  // namespace mapc
