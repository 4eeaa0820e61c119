/*
 * Cuts one downloadable package out of a compiled map version and puts it on disk.
 * extractMapPackage keeps each tile whose box meets the package box and turns it into its service
 * bytes with the container string of the same index. It then adds the text buckets of the kept
 * road tiles and builds the texture tiles and texture package over the box. writeMapPackageFolder
 * takes the resulting MapPackageFiles and writes the .tsm file, the .txg file and the texture tile
 * files into one folder.
 */
#include "tools/mapc/compile/MapPackageExtract.h"

#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/compile/TextureTileFiles.h"
#include "tools/mapc/compile/TileForms.h"
#include "tools/mapc/format/MapPackageWriter.h"

namespace mapc {

namespace fs = std::filesystem;

bool extractMapPackage(const CompiledMap& map, const std::vector<std::string>& containers,
                       const std::set<uint32_t>& rawRoads, const TileBox& box,
                       const TextureLand& land, MapPackageFiles& files, std::string& error) {
  MapPackageContents contents;
  std::set<uint32_t> roadIds;
  // `containers` is read at the same index as map.tiles, so it needs one entry for every tile,
  // including tiles outside the box.
  for (size_t t = 0; t < map.tiles.size(); ++t) {
    const CompiledTile& tile = map.tiles[t];
    if (!tile.box.meets(box)) {
      continue;
    }
    PackageBody body{tile.id, wireTileBytes(tile, containers[t], rawRoads)};
    switch (tile.kind) {
      case TileKind::Road:
        roadIds.insert(tile.id);
        contents.roadTiles.push_back(std::move(body));
        break;
      case TileKind::Shape:
        contents.shapeTiles.push_back(std::move(body));
        break;
      case TileKind::POI:
        contents.poiTiles.push_back(std::move(body));
        break;
    }
  }
  // A road tile's texts live in the bucket of the same number.
  for (const CompiledBucket& bucket : map.buckets) {
    // A bucket is kept only when a road tile with the same id was kept above, so this loop has to
    // run after the tile loop has filled roadIds.
    if (roadIds.count(bucket.id) != 0) {
      contents.textBuckets.push_back({bucket.id, bucket.blob});
    }
  }
  if (!writeMapPackage(std::move(contents), files.tiles)) {
    error = "cannot lay out a map package";
    return false;
  }
  // On failure the error text is the one landTextureTilesOver set.
  if (!landTextureTilesOver(box, land, files.textures, error)) {
    return false;
  }
  if (!writeTexturePackage(box, files.textures, files.texturePackage)) {
    error = "cannot lay out a texture package";
    return false;
  }
  return true;
}

bool writeMapPackageFolder(const fs::path& folder, const std::string& name,
                           const MapPackageFiles& files, std::string& error) {
  std::error_code code;
  fs::create_directories(folder, code);
  if (code || !writeFile(folder / (name + ".tsm"), files.tiles) ||
      !writeFile(folder / (name + ".txg"), files.texturePackage)) {
    error = "cannot write the package files in " + folder.string();
    return false;
  }
  return writeTextureTileFiles(folder, files.textures, error);
}

}  // namespace mapc
