#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/format/TexturePackageWriter.h"
#include "tools/mapc/format/WorldTextureTiles.h"

namespace mapc {

// The world texture levels that map packages carry and the service tree offers.
inline constexpr int32_t kFirstTextureLevel = 4;
inline constexpr int32_t kLastTextureLevel = 7;
// Where a data folder keeps the single tiles, beside its versions.
inline constexpr const char* kTextureFolder = "textures/v1";

// What the texture tiles paint as land: the extract's box (within textureLandBox), where
// the extract's own sea draws the water, and the world's land when a shoreline is given.
struct TextureLand {
  TileBox box;
  LandAlongParallel world;
};

// The ".txp" tiles of those levels over `box`. False when a tile does not compress.
bool landTextureTilesOver(const TileBox& box, const TextureLand& land,
                          std::vector<TextureTile>& tiles, std::string& error);

// Writes each tile as `folder`/L%d/row_%d/wtxtr_l%d_r%d_c%d.txp.
bool writeTextureTileFiles(const std::filesystem::path& folder,
                           const std::vector<TextureTile>& tiles, std::string& error);

}  // namespace mapc
