#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapVersionSlot.h"
#include "shared/vxcc/data/access/RoadPosition.h"
#include "shared/vxcc/data/access/RoadSearch.h"
#include "shared/vxcc/data/access/TileIndexTree.h"
#include "shared/vxcc/data/access/TrafficLink.h"
#include "shared/vxcc/data/cache/LruCache.h"
#include "shared/vxcc/data/cache/RoadTileMap.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/downloads/TrafficDictionaryRequest.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/data/versions/MapVersionList.h"

struct VXInitParameters;
class MapVersionRegistry;

// Access to the map data of the loaded map versions. One instance per process,
// created by engine start-up and kept until exit.
class MapAccess {
 public:
  static constexpr std::size_t kSlotCount = 8;

  // Moves older undated layouts of each configured data folder into the current one;
  // runs before the engine's map access exists.
  static void migrateDataFolders(const VXInitParameters& parameters);

  // The instance, built on the first call with the engine's version registry.
  static MapAccess* createInstance(const VXInitParameters& parameters, uint32_t textCacheCapacity);
  // Null before createInstance.
  static MapAccess* getInstance();

  // Tests build their own instance over a registry of their own. The text cache comes
  // with tile access; its capacity is taken now so callers need not change.
  MapAccess(const VXInitParameters& parameters, uint32_t textCacheCapacity,
            MapVersionRegistry& registry);
  MapAccess(const MapAccess&) = delete;
  MapAccess& operator=(const MapAccess&) = delete;

  // Points the registry at the folders the parameters name and loads their versions: at
  // construction, and when the engine starts again over the instance an earlier start left.
  // No other thread may use the slots meanwhile.
  void openDataFolders(const VXInitParameters& parameters);
  // Re-reads the installed versions of the current data folder into the slots, newest
  // first. No other thread may use the slots meanwhile.
  void reloadMapVersions();

  // Replaces the list from the local file when it holds at least one usable record.
  void readMapVersionList();
  // Fetches the service's list and stores it when it names a newer version than slot 0's
  // or when no local list exists; true when a new list was stored. The list is re-read
  // in every case. A body over the list limit is refused and stores nothing.
  bool downloadMapVersionList();

  // Map data getters never wait: what is neither in the disk cache nor in an installed
  // package is answered with none (or false) and its download is queued with the caller's
  // component bits; the caller asks again after the tile-downloaded callback. A slot past
  // the loaded count finds nothing and queues nothing.

  // The road tile `tileId` of the slot, decoded with `options` (RoadTileDecodeOptions) and
  // bound to the slot's attributes; none while its download is queued for any of
  // `components`, while the attributes are not loaded, or when the tile does not bind.
  std::shared_ptr<RoadTile> getRoadTile(std::size_t slot, uint32_t tileId, uint8_t components,
                                        uint32_t options);
  std::shared_ptr<POITile> getPOITile(std::size_t slot, uint32_t tileId, uint8_t components,
                                      uint32_t options);
  std::shared_ptr<ShapeTile> getShapeTile(std::size_t slot, uint32_t tileId, uint8_t components);
  // The tile of any key kind (id << 2 | kind 0, 1, 2) through the fetch order: the disk
  // cache, the packages, then a queued download. Road tiles come back unbound and without
  // the attributes check: getRoadTile is the road tile fetch.
  DecodedTile fetchTile(std::size_t slot, uint32_t key, uint8_t components, uint32_t options);
  // Withdraws the component bits from the queued downloads of the listed tiles of one
  // tile kind. Entries are tile id << 3 | version slot, the first entry's slot naming the
  // version for all.
  void cancelTileDownloads(uint32_t tileKind, const std::vector<uint32_t>& entries,
                           uint8_t components);
  // Withdraws the component bits from every queued download.
  void releaseDownloads(uint8_t components) { tileDownloader_.releaseComponent(components); }
  void clearRoadTileMap() { roadTileMap_.clear(); }
  RoadTileMap& roadTileMap() { return roadTileMap_; }

  // A text id holds the bucket id in bits 20-31 and the text's number in bits 0-19; 0 in
  // either names no text. Copies the text (at most bufferSize - 1 bytes and a zero) from
  // the packages or the disk cache. False otherwise; `started` tells that the bucket's
  // download is queued (now or before).
  bool readTextBucket(std::size_t slot, uint32_t textId, uint8_t components, char* buffer,
                      std::size_t bufferSize, bool& started);
  // True when the text can be read now (it is then in `text`), or when the id names no
  // text; otherwise the bucket's download is queued unless it already is, and false.
  bool isTextBucketReady(std::size_t slot, uint32_t textId, uint8_t components, std::string& text);
  bool isTextBucketPending(uint32_t version, uint32_t bucket, uint8_t componentMask);

  // The slot's search trees and attribute tables, loaded from the version's meta folder on
  // first use. A missing file is requested from the map data service (again on every call
  // while missing); a file that exists but does not load is logged, deleted and requested.
  // Until loaded a tree is empty and a table has count 0; callers try again later.
  const TileIndexTree& getRoadsTree(std::size_t slot);
  const TileIndexTree& getShapesTree(std::size_t slot);
  const TileIndexTree& getPoisTree(std::size_t slot);
  RoadAttributeTable getAttributes(std::size_t slot);
  RoadAttributeTable getBikeAttributes(std::size_t slot);
  // True when the slot's three trees are loaded; loads nothing.
  bool hasSearchTrees(std::size_t slot) const;

  // Road geometry queries for the router, the matcher and search. Road tiles that are not
  // available now make a query incomplete rather than failing it: their ids go to `missing`
  // (when given), their downloads are queued, and the caller asks again later.

  // The segments within radiusMetres of (x, y) in the road tiles of levels 1 to
  // maximumLevel around it, nearest first; with fallback 1 the nearest segment when none is
  // that near. False when nothing was found, or when keepRunning read false.
  bool getRoadTilesAround(std::size_t slot, int32_t x, int32_t y, SegmentsByDistance& found,
                          int32_t maximumLevel, float radiusMetres, int32_t fallback,
                          std::set<uint32_t>* missing, uint8_t components,
                          const std::atomic<bool>* keepRunning);
  // Projects the point onto the segment that `position` names (see RoadPosition). False,
  // with nothing written, when the tile is not available or has no such segment.
  bool locateOnRoad(std::size_t slot, MercatorPosition point, RoadPosition& position,
                    std::set<uint32_t>* missing, uint8_t components);
  // The point projected onto a polyline of the caller's: the start index of the nearest
  // sub-segment, the length before the foot and the whole length. False for fewer than two
  // distinct points.
  static bool distanceToPolyline(int32_t x, int32_t y, const std::vector<MercatorPosition>& points,
                                 MercatorPosition& projected, int32_t& subSegment, double& along,
                                 double& total);
  // Brings the road tiles of the box into roadTileMap.
  void loadRoadTilesInBox(std::size_t slot, const TileBox& box, int32_t maximumLevel,
                          uint8_t components);
  // The matcher's candidates within radiusMetres of (x, y) and the point records within
  // 1000 m more, from every road tile of the box; false when a tile was not available.
  bool getRoadTilesAroundPosition(std::size_t slot, const TileBox& box, int32_t x, int32_t y,
                                  float radiusMetres, std::vector<SegmentForMatching>& matching,
                                  std::vector<RoadPointRecord>& pointRecords, int32_t maximumLevel,
                                  uint8_t components);
  // The tile id of the nearest road with a name or number (see findNearestNamedRoad), 0
  // when none lies within 640 units; tiles are taken from and kept in `cache`.
  int32_t findNearestRoad(std::size_t slot, MercatorPosition point, int32_t& classValue,
                          uint32_t& textId, uint32_t& elementWord, RoadTileMap& cache,
                          uint8_t components);

  // Raw tile files for the flat interface. Kind flags: 1 places, 2 roads, 4 shapes, 8 text
  // bucket (getRawTile only). Modes: 0 name the file, 1 fetch (queue the download when
  // neither cached nor installed), 2 only when present, 3 only when missing.

  // The cache file path of one tile or bucket, empty when the mode does not give it or an
  // argument is out of range. With `bytes`, a path's file is handed out: places and shapes
  // as the LZMA form of the file after its flag byte, roads with a byte 1 before that, text
  // buckets whole.
  void getRawTile(int32_t id, int32_t kindFlag, int32_t mode, std::string& path, std::size_t slot,
                  std::vector<uint8_t>* bytes, uint8_t components);
  // Appends the paths of the slot's tiles meeting the box, places, then roads, then shapes.
  // In mode 2 a non-zero roadFilter keeps only road tiles of that major version.
  void getTilesInBoundingBox(const TileBox& box, int32_t kindFlags, int32_t mode,
                             std::vector<std::string>& paths, std::size_t slot, int32_t roadFilter,
                             uint8_t components);

  // Takes the running traffic manager, when there is one and none is held yet.
  void attachTrafficManager();
  // Hands an outside provider's traffic to the held traffic manager; dropped without one.
  void setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info, const TileBox& area);
  // The held traffic manager's traffic of a road tile at a zoom; empty without one.
  std::shared_ptr<const TileTrafficInfo> getTileTrafficInfo(uint32_t tileId, int zoom) const {
    return trafficLink_.getTileTrafficInfo(tileId, zoom);
  }
  // Queues the segment dictionary of the record's tile in the current version unless it is
  // already queued. Runs on the traffic manager's threads.
  void requestTrafficDictionaryTile(const TrafficDictionaryRequest& request) {
    ::requestTrafficDictionaryTile(tileDownloader_, currentVersion(), request);
  }

  // The list record of the version in `slot`; false when the slot is empty or unlisted.
  bool getMapVersionInfo(std::size_t slot, MapVersionRecord& record);
  // The list index of `version`, with the record copied out; -1 when the version is not
  // listed or needs a newer engine than this one.
  int lookupMapVersionRecord(uint32_t version, MapVersionRecord& record);
  std::vector<MapVersionRecord> mapVersionList();
  bool hasMapVersionList();

  // 0 for a slot past the loaded count.
  uint32_t slotVersion(std::size_t slot) const;
  uint32_t currentVersion() const { return slotVersion(0); }
  int slotCount() const { return slotCount_; }

  // The map server address followed by "v1/"; set on the interface thread during start-up,
  // and handed to the tile downloader as its base address.
  void setServerBase(const std::string& serverBase);
  const std::string& serverBase() const { return serverBase_; }
  TileDownloader& tileDownloader() { return tileDownloader_; }
  TileCache& tileCache() { return tileCache_; }
  ElevationManager& elevationManager() { return elevationManager_; }
  // The installed packages of the loaded versions, rescanned by every reload.
  PackageManager& packageManager() { return packageManager_; }
  MapVersionRegistry& versionRegistry() { return registry_; }

 private:
  // The download and store of downloadMapVersionList, without the final re-read.
  bool fetchNewerMapVersionList();
  // How one load of a meta item ended: a missing (or deleted, damaged) file is fetched
  // again, an unreadable one kept and read again at the next access.
  enum class MetaLoad { kLoaded, kMissing, kUnreadable };

  // Loads the item into the slot unless it is loaded; true when it is loaded afterwards.
  bool loadMetaItem(std::size_t slot, SlotMetaItem item);
  MetaLoad loadMetaItemLocked(MapVersionSlot& slot, SlotMetaItem item);
  RoadAttributeTable attributeTable(std::size_t slot, SlotMetaItem item);
  const TileIndexTree& searchTree(std::size_t slot, SlotMetaItem item);
  // The slots' versions in slot order.
  std::vector<uint32_t> slotVersions() const;

  MapVersionRegistry& registry_;
  std::string serverBase_;
  std::array<MapVersionSlot, kSlotCount> slots_{};
  std::vector<MapVersionRecord> versionList_;  // under versionListMutex_
  int slotCount_ = 0;
  // Created and destroyed with the instance; nothing fills it yet.
  LruCache<std::string> textCache_;
  RoadTileMap roadTileMap_{0};
  PackageManager packageManager_;
  ElevationManager elevationManager_;
  TileCache tileCache_;
  TileDownloader tileDownloader_;
  std::mutex versionListMutex_;
  AttachedTrafficLink trafficLink_;
};
