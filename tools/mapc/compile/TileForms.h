#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/mapc/compile/MapCompiler.h"

namespace mapc {

// "<id>.rng", "<id>.sng" or "<id>.spt": the tile's file name in a cache folder.
std::string cacheFileName(const CompiledTile& tile);

// The LZMA container of every tile's body, in the order of `tiles`; an empty string for a
// tile that did not compress.
std::vector<std::string> compressTiles(const std::vector<CompiledTile>& tiles);

// A tile as the map data service sends it and a map package keeps it: a road tile as a
// stored tile file (flag 1 and the container, or flag 0 and the raw body for the ids in
// `rawRoads`), a shape or POI tile as the bare container.
std::string wireTileBytes(const CompiledTile& tile, const std::string& container,
                          const std::set<uint32_t>& rawRoads);

}  // namespace mapc
