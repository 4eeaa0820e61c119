#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/data/ElevationIndex.h"
#include "shared/vxcc/data/LruCache.h"

class MapAccess;

// Heights above sea level from the elevation tiles of the current map version: the
// version's index of which world squares have a tile, and the tiles in memory. The map
// access owns it and initialises it at every reload of its map versions, so tiles of an
// earlier version are never used after a version change.
//
// One mutex serialises the initialisation, the clearing and every read of the index; the
// tile cache has its own mutex, taken inside it.
class ElevationManager {
 public:
  static constexpr uint32_t kTileCacheCapacity = 100;
  // Versions up to this one carry no index file: without one, no square has a tile.
  static constexpr uint32_t kLastVersionWithoutIndex = 20130919;

  // 513 x 513 heights in metres, row by row from the tile's north-west corner.
  using TileSamples = std::shared_ptr<const std::vector<int16_t>>;

  ElevationManager() = default;
  ~ElevationManager();
  ElevationManager(const ElevationManager&) = delete;
  ElevationManager& operator=(const ElevationManager&) = delete;

  // Takes the folder the tiles are stored under ("world/..." inside it) and the map access,
  // starts from an empty tile cache and loads the current version's index (its meta file
  // "elevations") when a map access is given.
  void init(const std::string& folder, MapAccess* mapAccess);
  // Releases the index and the tiles and forgets the map access's version.
  void clear();

  // The index may be consulted: it was loaded, or the current version is old enough that
  // having none means no data.
  bool isIndexUsable();
  // The index holds the tile's level (bits 20-25 of the id) and its bit for column x (bits
  // 10-19) and row y (bits 0-9) is set.
  bool indexHasTile(uint32_t tileId);
  std::string folder();
  bool isInitialized();

 private:
  using SampleCache = LruCache<TileSamples>;

  std::mutex mutex_;
  std::unique_ptr<ElevationIndex> index_;
  bool initialized_ = false;
  bool indexLoaded_ = false;
  std::string folder_;
  // Tiles in memory by y + 1024 * x; the height queries fill it.
  std::unique_ptr<SampleCache> tileCache_;
  MapAccess* mapAccess_ = nullptr;
};
