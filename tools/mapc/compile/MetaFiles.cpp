#include "tools/mapc/compile/MetaFiles.h"

#include "tools/mapc/format/TileIndexTreeWriter.h"

namespace mapc {

namespace {

// The elevation index without any level: the engine loads it and finds no tile.
std::string emptyElevationIndex() {
  std::string bytes(32, '\0');
  bytes[8] = 32;  // the (empty) entry table starts after the head
  return bytes;
}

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
      {"bikeAttributes", map.bikeAttributes}, {"elevations", emptyElevationIndex()},
      {"version.txt", version + "\n"},
  };
}

}  // namespace mapc
