#pragma once

#include "shared/vxcc/items/tiles/RenderTileCache.h"
#include "shared/vxcc/render/terrain/TerrainTile.h"

// The terrain tiles by their 64-bit key, bounded by the bytes each tile accounts for
// (record, texture, meshes). The cache's mutex is taken before a tile's lock (the size
// read), so no one calls into the cache while holding a tile's lock.
using TerrainTileCache = RenderTileCache<TerrainRenderTile, TerrainTileKey>;
