#pragma once

#include <cstdint>
#include <memory>

#include "shared/vxcc/data/cache/LruCache.h"
#include "shared/vxcc/data/formats/RoadTile.h"

// The estimated memory of a decoded road tile: a fixed part, its element and segment
// records, and the allocated capacity of its growable lists.
struct RoadTileWeight {
  uint64_t operator()(const std::shared_ptr<RoadTile>& tile) const;
};

// Decoded road tiles by tile id, weighted by their memory.
using RoadTileMap = LruCache<std::shared_ptr<RoadTile>, RoadTileWeight>;
