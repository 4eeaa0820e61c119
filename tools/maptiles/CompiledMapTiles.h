#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/formats/TileBox.h"

// The tiles of one compiled map version (mapc's output: the "meta" trees and attribute
// table, the "cache" tile files), found through their trees and decoded by the map data
// decoders, and its texts from the "cache" text buckets. Read only: the tools draw, check
// and drive over real data without a map access, which would write into the folder.
class CompiledMapTiles {
 public:
  template <typename Decoded>
  struct Tile {
    uint32_t id = 0;
    // The tree level the tile is stored at.
    int32_t level = 0;
    std::shared_ptr<Decoded> decoded;
  };

  static constexpr TileBox kWorld{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

  // `folder` is a version folder (holding "meta" and "cache") or a compiled folder whose
  // "v1" holds versions (the newest is taken). False with `error` set when the trees or
  // the attribute table cannot be read.
  bool open(const std::string& folder, std::string& error);

  // The tiles whose boxes meet `box`, from tree level 1 to `maximumLevel`, in tree order.
  // False with `error` set when a tile named by the tree is missing or damaged.
  bool roads(const TileBox& box, int32_t maximumLevel, std::vector<Tile<RoadTile>>& tiles,
             std::string& error) const;
  bool shapes(const TileBox& box, int32_t maximumLevel, std::vector<Tile<ShapeTile>>& tiles,
              std::string& error) const;
  bool pois(const TileBox& box, int32_t maximumLevel, std::vector<Tile<POITile>>& tiles,
            std::string& error) const;

  // The text a road or place record names (bucket and field number, TextId), read from its
  // bucket file. An id that names no text gives the empty text. False with `error` set when
  // the bucket is missing or damaged or does not hold the field.
  bool text(uint32_t textId, std::string& text, std::string& error) const;

  const std::string& versionFolder() const { return versionFolder_; }
  // The road attribute records the road tiles are bound to.
  const RoadAttributeTable& attributes() const { return attributes_; }

 private:
  struct Hit {
    uint32_t id;
    int32_t level;
  };
  std::vector<Hit> query(const TileIndexTree& tree, const TileBox& box,
                         int32_t maximumLevel) const;
  // Reads and decodes the stored tile of `kind` (0 POI, 1 road, 2 shape).
  bool readTile(uint32_t kind, uint32_t id, const char* extension, DecodedTile& tile,
                std::string& error) const;

  std::string versionFolder_;
  TileIndexTree roadTree_;
  TileIndexTree shapeTree_;
  TileIndexTree poiTree_;
  std::vector<uint8_t> attributeRecords_;
  RoadAttributeTable attributes_;
  // The last buckets read; a drive names few streets, all from a handful of buckets.
  mutable KeyedBlobCache texts_;
};
