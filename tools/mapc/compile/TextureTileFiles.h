#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/format/TexturePackageWriter.h"

namespace mapc {

// The world texture levels that map packages carry and the service tree offers.
inline constexpr int32_t kFirstTextureLevel = 4;
inline constexpr int32_t kLastTextureLevel = 7;

// The ".txp" tiles of those levels over `box`, land inside `land`. False when a tile does
// not compress.
bool landTextureTilesOver(const TileBox& box, const TileBox& land, std::vector<TextureTile>& tiles,
                          std::string& error);

// Writes each tile as `folder`/L%d/row_%d/wtxtr_l%d_r%d_c%d.txp.
bool writeTextureTileFiles(const std::filesystem::path& folder,
                           const std::vector<TextureTile>& tiles, std::string& error);

}  // namespace mapc
