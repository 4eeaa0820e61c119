/*
 * Renders the world texture tiles of levels 4 to 7 over a box and writes them as single files.
 * landTextureTilesOver produces the bytes in memory; writeTextureTileFiles lays them out under a
 * folder, creating each level and row subfolder.
 */
#include "tools/mapc/compile/TextureTileFiles.h"

#include "tools/mapc/compile/StagedOutput.h"

namespace mapc {

namespace fs = std::filesystem;

bool landTextureTilesOver(const TileBox& box, const TextureLand& land,
                          std::vector<TextureTile>& tiles, std::string& error) {
  // The output is cleared first, so on failure it holds only the tiles made before the failing
  // one.
  tiles.clear();
  for (const TextureTileKey& key : textureTilesOver(box, kFirstTextureLevel, kLastTextureLevel)) {
    std::string bytes = landTextureTile(key, textureLandBox(land.box, key.level), land.world);
    // landTextureTile returns empty bytes when it cannot compress, and that ends the whole run.
    if (bytes.empty()) {
      error = "cannot compress the texture tile " + textureTilePath(key);
      return false;
    }
    tiles.push_back({key, std::move(bytes)});
  }
  return true;
}

bool writeTextureTileFiles(const fs::path& folder, const std::vector<TextureTile>& tiles,
                           std::string& error) {
  for (const TextureTile& tile : tiles) {
    const fs::path path = folder / textureTilePath(tile.key);
    std::error_code code;
    // Each tile's level and row subfolders are created on demand; a creation error or a short
    // write stops at that tile.
    fs::create_directories(path.parent_path(), code);
    if (code || !writeFile(path, tile.bytes)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace mapc
