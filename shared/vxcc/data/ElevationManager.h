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

  // The level of every height query: 1024 x 1024 tiles of 32768 Mercator units.
  static constexpr int32_t kQueryLevel = 1;
  // getElevationRaw's answer while a tile is missing or its download is queued.
  static constexpr float kMissingHeight = -1000.0f;
  // Every component of the tile downloader: the renderer's and the terrain's requests.
  static constexpr uint8_t kAllComponents = 255;

  // getTerrainElevation's answers.
  enum TerrainStatus : int {
    kTerrainReady = 0,    // the height is given (0 where the tile held no value)
    kTerrainNoData = 1,   // the index says no tile exists there
    kTerrainMissing = 2,  // the tile is not on the device (download requested when allowed)
    kTerrainQueued = 3,   // the tile's download is queued
  };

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

  // Like isIndexUsable; otherwise tries once more to load the current version's index.
  // False without a map access.
  bool ensureIndex();
  // (level << 20) | (x << 10) | y of the tile holding the Mercator point, each part masked
  // to its width.
  static uint32_t tileIdAt(int32_t mercatorX, int32_t mercatorY, int32_t level);
  // True when the tile file is on the device, or when the index is consulted and says no
  // tile exists there (nothing to wait for).
  bool isTileAvailable(uint32_t tileId);
  // False while the tile's download is queued; true when it is available; otherwise queues
  // its download and answers false.
  bool requestTile(uint32_t tileId, uint8_t componentBits, int priority);
  // Appends, column by column with rows ascending, the id of every tile of the levels from
  // first to last that meets the box (edges included) and whose index bit is set.
  void listTilesInBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t firstLevel,
                      int32_t lastLevel, std::vector<uint32_t>& tileIds);

  // Heights at a Mercator point. Points outside the world (negative, at or beyond 2^25, not
  // finite) have no data and request nothing.
  //
  // Metres; 0 where there is no data or the tile is not on the device yet. With `download`
  // a missing tile is requested with the component bits.
  float getElevation(double mercatorX, double mercatorY, int32_t level, uint8_t componentBits,
                     bool download);
  // As getElevation, but kMissingHeight while the tile is missing or queued.
  float getElevationRaw(double mercatorX, double mercatorY, int32_t level, uint8_t componentBits,
                        bool download);
  // The terrain's query: a TerrainStatus, the height when ready (else 0) and always the
  // tile id. A missing tile is requested with every component at priority 10 when
  // `download` is set, and its arrival is reported through slot 29.
  int getTerrainElevation(double mercatorX, double mercatorY, int32_t level, bool download,
                          float& height, uint32_t& tileId);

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
