#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/NodeIndex.h"
#include "shared/vxcc/router/map/RoutingNodeTable.h"
#include "shared/vxcc/router/map/RoutingSegment.h"
#include "shared/vxcc/router/map/ShapePoint.h"
#include "shared/vxcc/traffic/TrafficObserver.h"

class ElevationManager;
class MapAccess;
class RoutingTrafficSource;
struct CustomRoutingItem;
struct TileIncidentRoutingInfo;
struct TileTrafficInfo;
struct VxRouterInitParameters;

// What a tile load produces besides the graph records, and how it fetches the tile.
struct TileLoadOptions {
  // Ask for the tile's download when neither the cache nor a package has it.
  bool requestDownload = false;
  bool withGeometry = false;
  bool withNames = false;
  // Keep the tile's bicycle barrier records; the level reading always does.
  bool withBicycleData = false;
  // How long to wait for a missing tile whose download was asked for; 0 not at all.
  int32_t waitSeconds = 0;
};

// The graph tables every routing map shares and the route solver reads in place. Entries
// indexed by tile id run from 0 to the largest tile id of the roads tree.
struct RoutingGraphTables {
  std::atomic<bool> fcLevelsLoaded{false};
  std::atomic<bool> memoryFailure{false};
  uint32_t tileCount = 0;
  // Written under the loaded-byte lock once a tile's records are complete; read without
  // any lock.
  std::unique_ptr<std::atomic<uint8_t>[]> tileLoaded;
  // The tile's roads-tree level, from the level query.
  std::vector<uint8_t> tileLevels;
  std::vector<bool> slopesAttempted;
  std::vector<bool> slopesComplete;
  std::vector<std::string> countryCodes;
  std::vector<int32_t> leftHandTraffic;
  std::vector<bool> osmPlusSpeedCountries;
  std::vector<std::vector<RoutingSegment>> tileSegments;
  uint64_t totalSegments = 0;
  RoutingNodeTable nodes;
  // Copies of each tile's turn restrictions (road tile table A) and bicycle barrier nodes
  // (table B), and their size in bytes.
  std::vector<std::vector<RoadPointRecord>> restrictions;
  std::vector<std::vector<RoadPointRecord>> bicycleBarriers;
  uint64_t restrictionBytes = 0;

  bool isLoaded(uint32_t tileId) const {
    return tileId <= tileCount && tileLoaded &&
           tileLoaded[tileId].load(std::memory_order_acquire) != 0;
  }
};

// The in-memory road graph of the map version the on-board router searches: a six-word
// record per segment of each loaded road tile and nodes listing the directed segments that
// meet there. One per process, created by the first route solver or track matcher and
// never replaced; the first creation decides how many functional-class levels it reads up
// front. Further tiles are loaded on demand.
//
// Locks, in the order they nest: the level lock, the tile lock (every tile load and every
// use of the node index), the loaded-byte lock. Besides them: the routing-data read-write
// lock (written by traffic updates, read by searches with live traffic), the traffic mutex
// and the creation mutex.
class CRoutingMap : public TrafficObserver {
 public:
  // `levelCount` 0 reads no level up front, 4 or more reads all of them.
  static std::shared_ptr<CRoutingMap> createInstance(MapAccess* mapAccess, int32_t levelCount,
                                                     const VxRouterInitParameters& parameters);
  static std::shared_ptr<CRoutingMap> getInstance();
  static RoutingGraphTables& tables();
  static std::shared_mutex& routingDataLock();

  ~CRoutingMap() override;

  // True when the levels are loaded (now or before).
  bool loadFunctionalClasses();
  // 0, or eNO_ATTRIBUTES_IN_THE_MAP when the map has no attribute data; the tables are
  // built in both cases.
  int32_t buildCountryTables();
  // Empties the graph with its shape points and names but keeps the tile list; true when
  // there was a tile list.
  bool resetTiles();
  // resetTiles when nobody holds the level lock and the levels are loaded.
  bool tryResetTiles();
  // Forgets the levels and frees the tile tables.
  void releaseMemory();
  // Lets incomplete tiles compute their slopes again; true when there was a tile list.
  bool resetSlopes();
  // Fills the slope classes of a loaded tile once; `download` asks for missing elevation
  // tiles.
  void computeTileSlopes(uint32_t tileId, bool download);

  // True when the tile is (now or already) in the graph with what was asked. A tile that
  // is not available goes to `missing` when given.
  bool loadTile(uint32_t tileId, const TileLoadOptions& options,
                std::set<uint32_t>* missing = nullptr);
  // The packing step of a load: turns a decoded, bound road tile into graph records. The
  // caller holds the tile lock (see tileLock()). Refuses a tile whose id, segment count,
  // points or attribute indexes do not fit, without changing anything.
  bool packTile(const RoadTile& tile, uint32_t tileId, const RoadAttributeTable& attributes,
                const TileLoadOptions& options);
  // Sizes the tile tables for tile ids up to `largestTileId` and empties the graph.
  void prepareTileTables(uint32_t largestTileId);
  static std::mutex& tileLock();

  int32_t levelCount() const { return fcLevelCount_; }
  const std::vector<ShapePoint>& shapePoints() const { return shapePoints_; }
  const std::vector<uint32_t>& segmentNameIds() const { return segmentNameIds_; }
  // Index of the tile's first entry in shapePoints(), -1 while it has none.
  int32_t firstShapePoint(uint32_t tileId) const;
  int32_t firstNameId(uint32_t tileId) const;
  // The folder the map-specific routing configuration is read from.
  static std::string mapSpecificConfigFolder(const std::string& routingConfigPath);

  // Live traffic (RoutingMapTraffic.cpp).
  void useLiveTraffic();
  void stopUsingLiveTraffic();
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override;
  void trafficCleanUp(const std::vector<uint32_t>& tileIds) override;
  // The incident value of a directed segment, 0 when none. The caller holds the read side
  // of routingDataLock().
  double getIncidentValue(uint32_t directedId);
  // Whether the last traffic update left incidents and custom segment incidents; read
  // under the read side of routingDataLock().
  bool useIncidents() const { return useIncidents_; }
  bool hasSegmentIncidents() const { return hasSegmentIncidents_; }

  using IncidentsByTile =
      std::unordered_map<uint32_t, std::shared_ptr<const TileIncidentRoutingInfo>>;
  using SegmentIncidents = std::map<int32_t, std::map<int32_t, std::vector<CustomRoutingItem>>>;

 private:
  CRoutingMap(MapAccess* mapAccess, int32_t levelCount, const VxRouterInitParameters& parameters);

  bool addNodes2Cross(uint32_t segmentId, uint64_t startKey, uint64_t endKey, uint32_t& startNode,
                      uint32_t& endNode);
  uint32_t findOrCreateNode(uint64_t key);
  bool takeRestrictions(const RoadTile& tile, uint32_t tileId, bool withBicycleData);
  void appendGeometry(const RoadTile& tile, uint32_t tileId, uint32_t index,
                      uint32_t nameReference);
  // Writes the traffic bytes of a tile that is being loaded while a traffic source exists.
  void takeTileTraffic(uint32_t tileId, std::vector<RoutingSegment>& segments);
  // The tile's flow from the traffic source; `inUse` false when live traffic is off.
  std::shared_ptr<const TileTrafficInfo> flowWhileInUse(uint32_t tileId, bool& inUse);
  std::shared_ptr<RoadTile> fetchTile(uint32_t tileId, const TileLoadOptions& options);
  // loadTile under the tile lock, also while the levels are being read.
  bool loadTileLocked(uint32_t tileId, const TileLoadOptions& options, std::set<uint32_t>* missing);
  bool queryTiles(int32_t maximumLevel, std::vector<uint32_t>& ids, std::vector<uint8_t>* levels);
  void resetTilesLocked();

  std::vector<ShapePoint> shapePoints_;
  std::vector<uint32_t> segmentNameIds_;
  std::vector<int32_t> firstShapePoint_;
  std::vector<int32_t> firstNameId_;
  MapAccess* mapAccess_ = nullptr;
  ElevationManager* elevationSource_ = nullptr;
  NodeIndex nodeIndex_;
  int32_t fcLevelCount_ = 0;
  uint64_t lastEndKey_ = UINT64_MAX;
  uint32_t lastEndNode_ = NodeIndex::kNoNode;

  // Live traffic. Guarded by trafficMutex_: the source while live traffic is in use and the
  // in-use flag. Written under the write side of routingDataLock() and read under its read
  // side: the incident copies the last update took.
  std::mutex trafficMutex_;
  std::shared_ptr<RoutingTrafficSource> trafficSource_;
  bool trafficInUse_ = false;
  IncidentsByTile incidents_;
  std::shared_ptr<SegmentIncidents> segmentIncidents_;
  bool useIncidents_ = false;
  bool hasSegmentIncidents_ = false;
};
