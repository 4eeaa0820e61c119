#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/WorkerThreads.h"

namespace mapc {

// "<id>.rng", "<id>.sng" or "<id>.spt": the tile's file name in a cache folder.
std::string cacheFileName(const CompiledTile& tile);

// Fills a version's cache folder on the workers: every tile compressed once and written as
// its stored tile file (raw when `raw`), and the text buckets. `containers` receives each
// tile's LZMA container in the order of `map.tiles`, for the forms that the service and the
// packages use. False with `error` naming the first tile or file, in that order, that
// failed.
bool writeCacheFolder(const CompiledMap& map, bool raw, const std::filesystem::path& cache,
                      const WorkerThreads& workers, std::vector<std::string>& containers,
                      std::string& error);

// A tile as the map data service sends it and a map package keeps it: a road tile as a
// stored tile file (flag 1 and the container, or flag 0 and the raw body for the ids in
// `rawRoads`), a shape or POI tile as the bare container.
std::string wireTileBytes(const CompiledTile& tile, const std::string& container,
                          const std::set<uint32_t>& rawRoads);

}  // namespace mapc
