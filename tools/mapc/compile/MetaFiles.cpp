/*
 * Builds the files of a version's meta folder from a compiled map. It makes one index tree per
 * tile kind from each tile's id, level and box, an elevation index from the elevation tiles'
 * coordinates, and the version text with a trailing newline; the two attribute blobs go in
 * unchanged.
 */
#include "tools/mapc/compile/MetaFiles.h"

#include "tools/mapc/format/ElevationIndexWriter.h"
#include "tools/mapc/format/TileIndexTreeWriter.h"

namespace mapc {

namespace {

std::string elevationIndexOf(const CompiledMap& map) {
  std::vector<std::pair<int32_t, int32_t>> tiles;
  for (const ElevationTileFile& tile : map.elevationTiles) {
    tiles.emplace_back(tile.x, tile.y);
  }
  return elevationIndexBytes(tiles);
}

// Items keep the order the tiles have in map.tiles.
std::string treeOf(const CompiledMap& map, TileKind kind) {
  std::vector<TreeItem> items;
  for (const CompiledTile& tile : map.tiles) {
    if (tile.kind == kind) {
      items.push_back({tile.id, tile.level, tile.box});
    }
  }
  return writeTileIndexTree(std::move(items));
}

}  // namespace

std::vector<MetaFile> metaFilesOf(const CompiledMap& map, const std::string& version) {
  return {
      {"roads", treeOf(map, TileKind::Road)}, {"shapes", treeOf(map, TileKind::Shape)},
      {"pois", treeOf(map, TileKind::POI)},   {"attributes", map.attributes},
      {"bikeAttributes", map.bikeAttributes}, {"elevations", elevationIndexOf(map)},
      {"version.txt", version + "\n"},
  };
}

}  // namespace mapc
