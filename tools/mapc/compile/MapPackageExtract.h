#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/TextureTileFiles.h"
#include "tools/mapc/format/TexturePackageWriter.h"

namespace mapc {

// The files of one map package cut from a compiled version.
struct MapPackageFiles {
  std::string tiles;                  // the ".tsm" file
  std::string texturePackage;         // the ".txg" file
  std::vector<TextureTile> textures;  // the same texture tiles as single ".txp" files
};

// The package over `box`: every tile whose box meets it, in its service form (see
// wireTileBytes), with the text buckets of its road tiles; the texture tiles of levels
// 4 to 7 over the box, painted with `land`, and a texture package whose region is the box.
bool extractMapPackage(const CompiledMap& map, const std::vector<std::string>& containers,
                       const std::set<uint32_t>& rawRoads, const TileBox& box,
                       const TextureLand& land, MapPackageFiles& files, std::string& error);

// The download folder of a package as the engine installs it: NAME.tsm, NAME.txg and the
// texture folders L4 to L7.
bool writeMapPackageFolder(const std::filesystem::path& folder, const std::string& name,
                           const MapPackageFiles& files, std::string& error);

}  // namespace mapc
