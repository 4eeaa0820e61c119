/*
 * Opens one compiled map version read-only and serves its road, shape and POI tiles and its texts.
 * open must succeed before any other call, since it resolves the version folder that every later
 * path is built from, loads the three index trees and keeps the raw attribute records. Each tile
 * accessor asks its tree for the ids whose boxes meet a box, then readTile loads and decodes each
 * cache file, stopping at the first failure; road tiles are also bound to the attribute table.
 * Texts are read bucket by bucket into the mutable texts_, so const lookups still fill it.
 */
#include "tools/maptiles/CompiledMapTiles.h"

#include <filesystem>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/data/cache/DecodedTileBody.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"
#include "shared/vxcc/data/formats/TextId.h"

namespace fs = std::filesystem;

namespace {

// Tile kinds, packed below the id into the key readTile hands the decoder (id << 2 | kind), so
// each must fit in two bits.
constexpr uint32_t kPoiKind = 0;
constexpr uint32_t kRoadKind = 1;
constexpr uint32_t kShapeKind = 2;
// Grown as a tile needs.
constexpr std::size_t kBodyCapacity = 64 * 1024;
// Bits 0-4 of a level byte.
constexpr uint8_t kLevelBits = 0x1F;

// The version folder itself, or the newest version under "v1" of a compiled folder.
std::string findVersionFolder(const fs::path& folder) {
  // Filesystem errors are swallowed: a missing folder or an unreadable entry only yields no
  // candidate, and so an empty result.
  std::error_code ignored;
  if (fs::is_directory(folder / "meta", ignored)) {
    return folder.string();
  }
  fs::path newest;
  unsigned long newestVersion = 0;
  for (const auto& entry : fs::directory_iterator(folder / "v1", ignored)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names of at most nine digits that hold a "meta" folder count; nine digits
    // keep std::stoul within even a 32-bit unsigned long.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
        name.size() > 9 || !fs::is_directory(entry.path() / "meta", ignored)) {
      continue;
    }
    const unsigned long version = std::stoul(name);
    // Numeric, not by name: folders 3, 12 and 9 pick 12. With strict greater-than, among equal
    // values such as "7" and "007" the first one listed wins.
    if (newest.empty() || version > newestVersion) {
      newest = entry.path();
      newestVersion = version;
    }
  }
  // Empty when no candidate exists, which open reports as an error.
  return newest.string();
}

}  // namespace

bool CompiledMapTiles::open(const std::string& folder, std::string& error) {
  versionFolder_ = findVersionFolder(folder);
  if (versionFolder_.empty()) {
    error = folder + " holds no compiled map version";
    return false;
  }
  const std::string meta = versionFolder_ + "/meta/";
  for (const auto& [tree, name] : {std::pair{&roadTree_, "roads"}, std::pair{&shapeTree_, "shapes"},
                                   std::pair{&poiTree_, "pois"}}) {
    // An empty tree is rejected as well as an unreadable one, and the first failure ends open.
    if (!tree->loadFromFile(meta + name) || tree->isEmpty()) {
      error = "cannot read the tree " + meta + name;
      return false;
    }
  }
  if (!readWholeFile(meta + "attributes", attributeRecords_)) {
    error = "cannot read " + meta + "attributes";
    return false;
  }
  // attributes_ points into attributeRecords_, so that vector must not change after this; count
  // drops a trailing partial record, e.g. bytes worth 2.5 records give 2.
  attributes_.records = attributeRecords_.data();
  attributes_.count = attributeRecords_.size() / RoadAttributeTable::kRecordBytes;
  return true;
}

std::vector<CompiledMapTiles::Hit> CompiledMapTiles::query(const TileIndexTree& tree,
                                                           const TileBox& box,
                                                           int32_t maximumLevel) const {
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  tree.queryWithBoxes(box, maximumLevel, ids, boxes, levels);
  std::vector<Hit> hits;
  hits.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Only bits 0-4 of a level byte are the level, e.g. 0x23 gives level 3.
    hits.push_back({ids[i], levels[i] & kLevelBits});
  }
  return hits;
}

bool CompiledMapTiles::readTile(uint32_t kind, uint32_t id, const char* extension,
                                DecodedTile& tile, std::string& error) const {
  // Tile files sit at VERSION/cache/ID plus the extension, e.g. road id 42 reads cache/42.rng.
  const std::string path = versionFolder_ + "/cache/" + std::to_string(id) + extension;
  MemoryStream body(kBodyCapacity);
  if (!readStoredTileFile(path, body)) {
    error = "cannot read the tile " + path;
    return false;
  }
  // Decoder key is id << 2 | kind, e.g. road id 5 gives 21. A decoded tile that tests false means
  // the body did not decode.
  tile = decodeTileBody(id << 2 | kind, body, 0, {});
  if (!tile) {
    error = "damaged tile " + path;
    return false;
  }
  return true;
}

bool CompiledMapTiles::roads(const TileBox& box, int32_t maximumLevel,
                             std::vector<Tile<RoadTile>>& tiles, std::string& error) const {
  // Tiles already pushed stay in `tiles` when a later one fails, so on false the caller holds a
  // partial list.
  for (const Hit& hit : query(roadTree_, box, maximumLevel)) {
    DecodedTile tile;
    if (!readTile(kRoadKind, hit.id, ".rng", tile, error)) {
      return false;
    }
    // Fails when the tile refers to attribute records beyond the table's count.
    if (!tile.road->bindAttributes(attributes_)) {
      error = "road tile " + std::to_string(hit.id) + " names attributes past the table";
      return false;
    }
    tiles.push_back({hit.id, hit.level, tile.road});
  }
  return true;
}

bool CompiledMapTiles::shapes(const TileBox& box, int32_t maximumLevel,
                              std::vector<Tile<ShapeTile>>& tiles, std::string& error) const {
  for (const Hit& hit : query(shapeTree_, box, maximumLevel)) {
    DecodedTile tile;
    if (!readTile(kShapeKind, hit.id, ".sng", tile, error)) {
      return false;
    }
    tiles.push_back({hit.id, hit.level, tile.shape});
  }
  return true;
}

bool CompiledMapTiles::pois(const TileBox& box, int32_t maximumLevel,
                            std::vector<Tile<POITile>>& tiles, std::string& error) const {
  for (const Hit& hit : query(poiTree_, box, maximumLevel)) {
    DecodedTile tile;
    if (!readTile(kPoiKind, hit.id, ".spt", tile, error)) {
      return false;
    }
    tiles.push_back({hit.id, hit.level, tile.poi});
  }
  return true;
}

bool CompiledMapTiles::text(uint32_t textId, std::string& text, std::string& error) const {
  // Cleared first, so the no-text case and a bucket that cannot be read both leave `text` empty.
  text.clear();
  const TextId id(textId);
  if (!id.namesText()) {
    return true;
  }
  // A bucket not held in texts_ is read from disk and inserted; ids in a bucket still held need no
  // file read.
  if (!texts_.contains(id.bucket)) {
    const std::string path = versionFolder_ + "/cache/" + std::to_string(id.bucket) + ".tstext";
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
      error = "cannot read the text bucket " + path;
      return false;
    }
    MemoryStream blob(bytes.data(), bytes.size());
    if (!texts_.insert(blob, id.bucket)) {
      error = "damaged text bucket " + path;
      return false;
    }
  }
  // id.number picks the field within the bucket.
  if (!texts_.getField(id.number, text, id.bucket)) {
    error = "text " + std::to_string(textId) + " lies past its bucket";
    return false;
  }
  return true;
}
