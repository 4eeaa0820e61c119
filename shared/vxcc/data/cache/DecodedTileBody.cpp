/*
 * Chooses the decoder from the key's low two bits and passes the remaining bits as the tile id. A
 * failed decode of a non-empty body returns a default tile. An empty body keeps the decoder's tile
 * even when decode reports failure.
 */
#include "shared/vxcc/data/cache/DecodedTileBody.h"

#include <memory>

DecodedTile decodeTileBody(uint32_t key, MemoryStream& body, uint32_t options,
                           const std::string& companionFolder) {
  // E.g. key 41 gives id 10 and kind 1, a road tile.
  const uint32_t id = key >> 2;
  const bool empty = body.size() == 0;
  DecodedTile tile;
  switch (key & 3) {
    case 0:
      tile.poi = std::make_shared<POITile>();
      if (!tile.poi->decode(body, static_cast<int32_t>(id), options) && !empty) {
        return {};
      }
      break;
    case 1:
      tile.road = std::make_shared<RoadTile>();
      if (!tile.road->decode(body, static_cast<int32_t>(id), options, companionFolder) && !empty) {
        return {};
      }
      break;
    case 2:
      tile.shape = std::make_shared<ShapeTile>();
      if (!tile.shape->decode(body, id) && !empty) {
        return {};
      }
      break;
    default:
      // Kind 3 returns a tile with no decoded member set.
      break;
  }
  return tile;
}
