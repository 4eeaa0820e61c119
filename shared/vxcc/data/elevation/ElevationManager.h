#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/cache/LruCache.h"
#include "shared/vxcc/data/elevation/ElevationIndex.h"
#include "shared/vxcc/data/elevation/ElevationTile.h"

class MapAccess;

// Heights above sea level from the elevation tiles of the current map version: the
// version's index of which world squares have a tile, and the tiles in memory. The map
// access owns it and initialises it at every reload of its map versions, so tiles of an
// earlier version are never used after a version change.
//
// Tiles come from the files "world/x%04dy%04dl%d.hgt" under the current data folder, shared
// by the versions, downloaded on demand where the index has them (or, without an index of a
// newer version, wherever they are asked for). A tile found missing is remembered until the
// downloader installs it or the versions reload: the heights of a frame sample one tile many
// thousand times, and each would otherwise look for its file and ask for it again. Only
// requestTile and the terrain query ask the downloader again for a remembered tile.
//
// One mutex serialises the initialisation, the clearing, every read of the index and the
// tile lookups; the tile cache's mutex and then the tile downloader's locks are taken
// inside it. Queries run on any thread: a height read keeps its tile's samples through
// their shared handle, so a reload or an eviction meanwhile cannot free them.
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
    kTerrainReady = 0,    // the height is given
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

  // Heights at a Mercator point, bilinear between the four samples around it. Points outside
  // the world (negative, at or beyond 2^25, not finite) have no data and request nothing.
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
  // The downloader installed the tile's file: the next query looks for it again.
  void tileInstalled(uint32_t tileId);

 private:
  using SampleCache = LruCache<TileSamples>;

  // What a tile lookup found.
  enum class Lookup { kReady, kNoData, kMissing, kQueued };
  // A tile of the world grid at one level.
  struct TileAddress {
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
  };

  // The tile holding the Mercator point and the point's offset in it; false for points
  // outside the world or levels outside 1..1024, which have no data.
  static bool locate(double mercatorX, double mercatorY, int32_t level, TileAddress& tile,
                     int32_t& offsetX, int32_t& offsetY);
  static TileAddress addressOf(uint32_t tileId);
  static uint32_t idOf(const TileAddress& tile);
  static std::string tileName(const TileAddress& tile);
  // The tile's file under the folder.
  std::string tilePathLocked(const TileAddress& tile) const;
  bool isIndexConsultedLocked() const;
  bool indexHasTileLocked(const TileAddress& tile) const;
  bool isTileAvailableLocked(const TileAddress& tile);
  // A tile whose file was found missing: something else stands in its place (no download
  // could put it there), or nothing does and its download was not asked for yet, or was.
  enum class Missing { kBlocked, kUnasked, kAsked };
  // Null when the tile is not known to be missing.
  Missing* knownMissingLocked(const TileAddress& tile);
  Missing& rememberMissingLocked(const TileAddress& tile, Missing state);
  // The manager is set up and, when its index is consulted, the index lists the tile.
  bool mayHoldDataLocked(const TileAddress& tile) const;
  // The cached samples of the tile: the current one or a cache hit, which becomes current.
  TileSamples cachedTileLocked(uint32_t key);
  // Reads the tile file into the cache, making it current. A file that does not decode is
  // deleted, so that a download can replace it; anything else in its place is left.
  ElevationTile::Read readTileLocked(const TileAddress& tile, uint32_t key, TileSamples& samples);
  // A download a lookup decided on, started once the mutex is released: asking the
  // downloader may call the host (slot 1), whose handler may ask for a height at once.
  struct TileDownload {
    MapAccess* mapAccess = nullptr;  // null: nothing to start
    TileAddress tile;
    uint8_t componentBits = 0;
    int priority = 0;
    bool reportArrival = false;
  };
  static void startDownload(const TileDownload& download);
  // The height queries' lookup: ready with the samples held, or why not; a missing tile is
  // requested with the component bits at priority 0 when `download` is set.
  Lookup fetchTile(const TileAddress& tile, uint8_t componentBits, bool download,
                   TileSamples& samples);
  // The lookups' work under the mutex; the download they want is handed back.
  Lookup findTile(const TileAddress& tile, uint8_t componentBits, bool download,
                  TileSamples& samples, TileDownload& wanted);
  // The terrain query's lookup: a tile file on the device counts as ready (the height read
  // that follows loads it); a missing one is requested for every component at priority 10,
  // with its arrival reported.
  Lookup prepareTile(const TileAddress& tile, bool download);
  Lookup findTerrainTile(const TileAddress& tile, bool download, TileDownload& wanted);

  std::mutex mutex_;
  std::unique_ptr<ElevationIndex> index_;
  bool initialized_ = false;
  bool indexLoaded_ = false;
  std::string folder_;
  // Tiles in memory by y + 1024 * x; the height queries fill it.
  std::unique_ptr<SampleCache> tileCache_;
  MapAccess* mapAccess_ = nullptr;
  // The tile of the last lookup, so that a run of queries on one tile skips the cache.
  TileSamples currentTile_;
  int32_t currentKey_ = -1;
  bool currentValid_ = false;
  // Keys of tiles that could not be read and were left in place, logged once each.
  std::set<uint32_t> unreadableLogged_;
  // Tile ids whose file was not there or could not be read.
  std::unordered_map<uint32_t, Missing> missingTiles_;
};
