/*
 * Builds and keeps the process-wide routing graph from road tiles. A single map reads the tile
 * list from the roads tree and sizes the per-tile tables to fit it. It then packs each fetched
 * tile into six-word segment records, shared nodes and restriction copies, plus shape points and
 * name ids when asked. loadFunctionalClasses must succeed before loadTile accepts work: it fills
 * the country tables, records every tile's level and may load some or all tiles up front. Every
 * load runs fetchTile then packTile under the tile lock, and packTile's last step publishes the
 * tile's loaded byte; reset and release empty these tables under the same locks.
 */
#include "shared/vxcc/router/map/CRoutingMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <numbers>
#include <thread>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/map/RestrictionKind.h"
#include "shared/vxcc/router/map/RoutingSpeedTables.h"
#include "shared/vxcc/router/map/SegmentHeadings.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

// Passed to the node table's clear as the room it keeps for nodes after each reset.
constexpr std::size_t kSmallNodeReservation = 100000;
// fcLevelCount_ is clamped to 0..4, and at 4 every tile of the tree is loaded up front.
constexpr int32_t kAllLevels = 4;
// Maximum level given to the roads-tree query that lists every tile, the deepest included.
constexpr int32_t kDeepestLevelFilter = 5;
// Every tile box meets this square of the Mercator world.
constexpr TileBox kWholeWorld{0, 0, 34000000, 34000000};
// ORed into the low two bits of a tile's cache key in fetchTile.
constexpr uint32_t kRoadKeyKind = 1;
// The router's bits in the tile downloader's component mask.
constexpr uint8_t kRouterComponent = 4;
// Maps numbered from this date on need their bike attributes for routing.
constexpr uint32_t kFirstVersionWithBikeAttributes = 20140320;
// Without bicycle data only point-record table A, the turn restrictions, is decoded; the bicycle
// options add table B with the barrier records.
constexpr uint32_t kDecodeOptions = RoadTileDecodeOptions::kPointRecordsA;
constexpr uint32_t kBicycleDecodeOptions =
    RoadTileDecodeOptions::kPointRecordsA | RoadTileDecodeOptions::kPointRecordsB;
// Roundabouts (attribute flag bit 1) and ferries take no headings: neither has a direction
// the turn costs could measure at its ends.
constexpr int16_t kFerryTypes[] = {5, 310};
constexpr uint16_t kRoundaboutFlag = 0x2;
// Countries whose OSM-plus speeds are used when the map-specific config does not enable them for
// every country.
constexpr const char* kOsmPlusSpeedCountries[] = {"DE", "AT", "CH", "GB", "DK", "NL"};

// Guards gInstance so that concurrent first calls still create exactly one map.
std::mutex gCreationMutex;
std::shared_ptr<CRoutingMap> gInstance;
// Serialises reading the levels with tryResetTiles and releaseMemory; always taken before the tile
// lock.
std::mutex gLevelLock;
// Innermost lock, held only while a finished tile's loaded byte is stored.
std::mutex gLoadedByteLock;

// False for roundabouts and for the listed ferry types, so measureSegment is asked for no headings
// on them.
bool takesHeadings(const RoadAttributeTable& attributes, uint32_t roadType) {
  if ((attributes.flags(roadType) & kRoundaboutFlag) != 0)
    return false;
  const int16_t type = attributes.type(roadType);
  return std::find(std::begin(kFerryTypes), std::end(kFerryTypes), type) == std::end(kFerryTypes);
}

// Keeps tree levels 0 and 1 and moves deeper ones down by one: level 2 gives 1, level 3 gives 2,
// level 5 gives 4.
uint32_t levelField(uint8_t tileLevel) {
  return tileLevel <= 1 ? tileLevel : tileLevel - 1u;
}

// Takes valueA when its low 20 bits are non-zero, otherwise falls back to valueB.
uint32_t nameReferenceOf(const RoadSegment& segment) {
  return (segment.valueA & 0xFFFFF) != 0 ? segment.valueA : segment.valueB;
}

// Whether every segment of the tile can be packed: ids, point ranges and road types in range.
bool fitsTables(const RoadTile& tile, const RoadAttributeTable& attributes) {
  if (tile.segments.size() > RoutingSegmentId::kSegmentsPerTile)
    return false;
  const auto pointCount = static_cast<int64_t>(tile.points.size());
  // Each segment's point range must lie inside the tile's points, so packTile and appendGeometry
  // can index tile.points without further checks; an empty range with firstPoint equal to pointEnd
  // passes.
  return std::all_of(tile.segments.begin(), tile.segments.end(), [&](const RoadSegment& s) {
    return s.firstPoint >= 0 && s.firstPoint <= s.pointEnd && s.pointEnd <= pointCount &&
           attributes.contains(s.attributeIndex);
  });
}

}  // namespace

// A function-local static shared by every caller and initialised on the first call, which the
// language makes thread-safe; the two locks below follow the same pattern.
RoutingGraphTables& CRoutingMap::tables() {
  static RoutingGraphTables tables;
  return tables;
}

std::shared_mutex& CRoutingMap::routingDataLock() {
  static std::shared_mutex lock;
  return lock;
}

std::mutex& CRoutingMap::tileLock() {
  static std::mutex lock;
  return lock;
}

// Only the first call constructs the map; later calls return it and ignore their own mapAccess,
// levelCount and parameters.
std::shared_ptr<CRoutingMap> CRoutingMap::createInstance(MapAccess* mapAccess, int32_t levelCount,
                                                         const VxRouterInitParameters& parameters) {
  std::lock_guard<std::mutex> lock(gCreationMutex);
  if (!gInstance) {
    gInstance.reset(new CRoutingMap(mapAccess, levelCount, parameters));
  }
  return gInstance;
}

// Null until createInstance has run.
std::shared_ptr<CRoutingMap> CRoutingMap::getInstance() {
  std::lock_guard<std::mutex> lock(gCreationMutex);
  return gInstance;
}

std::string CRoutingMap::mapSpecificConfigFolder(const std::string& routingConfigPath) {
  return routingConfigPath + "/" + "v1/" + "/mapSpecificConfig/";
}

CRoutingMap::CRoutingMap(MapAccess* mapAccess, int32_t levelCount,
                         const VxRouterInitParameters& parameters)
    : mapAccess_(mapAccess),
      elevationSource_(mapAccess != nullptr ? &mapAccess->elevationManager() : nullptr),
      fcLevelCount_(levelCount) {
  // The map-specific config is read only when both a folder and a file name are given.
  if (!parameters.routingConfigPath.empty() && !parameters.routingConfigFile.empty()) {
    MapSpecificConfig::instance().read(mapSpecificConfigFolder(parameters.routingConfigPath),
                                       parameters.routingConfigFile);
  }
}

CRoutingMap::~CRoutingMap() = default;

int32_t CRoutingMap::buildCountryTables() {
  RoutingGraphTables& t = tables();
  // Country numbers run from 1 to kCountryCount and index the tables directly, so slot 0 keeps an
  // empty code, right-hand traffic and no OSM-plus speed.
  const std::size_t size = CountryCodeTable::kCountryCount + 1;
  t.countryCodes.assign(size, std::string());
  t.leftHandTraffic.assign(size, 0);
  t.osmPlusSpeedCountries.assign(size, false);
  for (int32_t number = 1; number <= CountryCodeTable::kCountryCount; ++number) {
    t.countryCodes[number] = std::string(CountryCodeTable::codeOf(number));
    t.leftHandTraffic[number] = CountryCodeTable::drivesOnLeft(number) ? 1 : 0;
  }
  // Returns after codes and traffic sides are filled; the OSM-plus table then stays all false.
  if (mapAccess_ == nullptr || mapAccess_->getAttributes(0).count == 0) {
    return eNO_ATTRIBUTES_IN_THE_MAP;
  }
  if (MapSpecificConfig::instance().useAnyOSMPlusSpeed) {
    t.osmPlusSpeedCountries.assign(size, true);
  } else {
    for (const char* code : kOsmPlusSpeedCountries) {
      t.osmPlusSpeedCountries[CountryCodeTable::numberOf(code)] = true;
    }
  }
  return 0;
}

bool CRoutingMap::queryTiles(int32_t maximumLevel, std::vector<uint32_t>& ids,
                             std::vector<uint8_t>* levels) {
  // Asks the tree for every tile box meeting the whole-world square up to maximumLevel; results
  // are appended to ids, which is not cleared first.
  const TileIndexTree& tree = mapAccess_->getRoadsTree(0);
  std::vector<uint32_t> found;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> foundLevels;
  tree.queryWithBoxes(kWholeWorld, maximumLevel, found, boxes, foundLevels);
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Tile tables are indexed by id, and loadTileLocked refuses id 0, so 0 and ids at or above
    // kTileIdLimit are logged and dropped.
    if (found[i] == 0 || found[i] >= RoutingSegmentId::kTileIdLimit) {
      engineLogError(EngineLogModule::Router, "Roads tree: tile id %u skipped", found[i]);
      continue;
    }
    ids.push_back(found[i]);
    if (levels != nullptr)
      levels->push_back(foundLevels[i] & 0x1F);
  }
  // True when ids holds any id, including ids it already held on entry.
  return !ids.empty();
}

bool CRoutingMap::loadFunctionalClasses() {
  RoutingGraphTables& t = tables();
  // Double-checked: the atomic flag spares the lock once loaded, and the second check under the
  // level lock stops two threads from both loading.
  if (t.fcLevelsLoaded.load())
    return true;
  std::lock_guard<std::mutex> levelLock(gLevelLock);
  if (t.fcLevelsLoaded.load())
    return true;
  if (mapAccess_ == nullptr)
    return false;
  // Country tables are built once, and their error code aborts the load.
  if (t.countryCodes.empty() && buildCountryTables() != 0)
    return false;
  if (mapAccess_->getAttributes(0).count == 0)
    return false;
  // Maps from this version on must also carry bike attributes, otherwise the levels count as not
  // loaded.
  if (mapAccess_->currentVersion() >= kFirstVersionWithBikeAttributes &&
      mapAccess_->getBikeAttributes(0).count == 0) {
    return false;
  }
  // A tile list kept by resetTiles means the tables are already sized; only the flag is set and
  // tiles reload on demand.
  if (t.tileCount != 0) {
    t.fcLevelsLoaded = true;
    return true;
  }
  std::vector<uint32_t> allTiles;
  std::vector<uint8_t> levels;
  // Fails when the tree yields no valid tile id.
  if (!queryTiles(kDeepestLevelFilter, allTiles, &levels))
    return false;
  {
    std::lock_guard<std::mutex> tileGuard(tileLock());
    // Tables are sized from the largest id, so ids need not be dense.
    prepareTileTables(*std::max_element(allTiles.begin(), allTiles.end()));
    for (std::size_t i = 0; i < allTiles.size(); ++i)
      t.tileLevels[allTiles[i]] = levels[i];
  }

  // Example: fcLevelCount_ 2 loads the tiles the tree returns up to level 3, while 7 is clamped to
  // 4 and loads every tile.
  const int32_t levelCount = std::clamp(fcLevelCount_, 0, kAllLevels);
  TileLoadOptions options;
  options.withBicycleData = true;
  if (levelCount == 0) {
    engineLog(EngineLogModule::Router, "Read no FC");
  } else if (levelCount < kAllLevels) {
    std::vector<uint32_t> levelTiles;
    // The result is not checked: an empty list simply loads nothing.
    queryTiles(levelCount + 1, levelTiles, nullptr);
    engineLog(EngineLogModule::Router, "Start reading FC1 to FC %d", levelCount);
    for (uint32_t tileId : levelTiles) {
      // The lock is taken per tile so other loads can run in between. loadTileLocked is used
      // because fcLevelsLoaded is still false, and loadTile would refuse.
      std::lock_guard<std::mutex> tileGuard(tileLock());
      loadTileLocked(tileId, options, nullptr);
    }
    engineLog(EngineLogModule::Router, "Read all FC until %d", levelCount);
  } else {
    // One lock is held across the load of all tiles.
    std::lock_guard<std::mutex> tileGuard(tileLock());
    for (uint32_t tileId : allTiles)
      loadTileLocked(tileId, options, nullptr);
    nodeIndex_.clear();
    engineLog(EngineLogModule::Router, "All FCs were read");
    engineLog(EngineLogModule::Router, "MAP SEGMENTS: %ld MAP NODES %ld small %ld big %ld",
              static_cast<long>(t.totalSegments), static_cast<long>(t.nodes.size()),
              static_cast<long>(t.nodes.mediumCount()), static_cast<long>(t.nodes.bigCount()));
  }
  // Set whether or not each tile loaded, since loadTileLocked's result is ignored above.
  t.fcLevelsLoaded = true;
  return true;
}

void CRoutingMap::prepareTileTables(uint32_t largestTileId) {
  RoutingGraphTables& t = tables();
  // tileCount holds the largest id, not a count of tiles; valid ids run from 1 to tileCount.
  t.tileCount = largestTileId;
  // One extra slot lets every id index directly; slot 0 stays unused.
  const std::size_t size = std::size_t{largestTileId} + 1;
  t.tileLoaded = std::make_unique<std::atomic<uint8_t>[]>(size);
  t.tileLevels.assign(size, 0);
  t.slopesAttempted.assign(size, false);
  t.slopesComplete.assign(size, false);
  t.tileSegments.assign(size, {});
  t.restrictions.assign(size, {});
  t.bicycleBarriers.assign(size, {});
  // Empties the graph, the node index and the shape data, so nothing from an earlier table size
  // survives.
  resetTilesLocked();
}

void CRoutingMap::resetTilesLocked() {
  RoutingGraphTables& t = tables();
  for (uint32_t id = 0; id <= t.tileCount; ++id)
    t.tileLoaded[id].store(0);
  std::fill(t.slopesAttempted.begin(), t.slopesAttempted.end(), false);
  std::fill(t.slopesComplete.begin(), t.slopesComplete.end(), false);
  // Swapping with an empty vector frees each tile's capacity, which clear would keep.
  for (auto& segments : t.tileSegments)
    std::vector<RoutingSegment>().swap(segments);
  t.totalSegments = 0;
  for (auto& records : t.restrictions)
    std::vector<RoadPointRecord>().swap(records);
  for (auto& records : t.bicycleBarriers)
    std::vector<RoadPointRecord>().swap(records);
  t.restrictionBytes = 0;
  nodeIndex_.clear();
  // Resets the chain cache in addNodes2Cross; otherwise it could hand out a node number that
  // nodes.clear has removed.
  lastEndKey_ = UINT64_MAX;
  lastEndNode_ = NodeIndex::kNoNode;
  t.nodes.clear(kSmallNodeReservation);
  // Shape points name segments of the graph, so they go with it; otherwise every reload of a
  // tile with geometry would append its points again.
  firstShapePoint_.clear();
  firstNameId_.clear();
  shapePoints_.clear();
  segmentNameIds_.clear();
  // Gives loads a fresh chance after an allocation failure, which loadTile otherwise refuses while
  // fcLevelCount_ is 0.
  t.memoryFailure = false;
}

bool CRoutingMap::resetTiles() {
  std::lock_guard<std::mutex> tileGuard(tileLock());
  // Null until prepareTileTables has run, and again after releaseMemory.
  if (!tables().tileLoaded)
    return false;
  resetTilesLocked();
  return true;
}

bool CRoutingMap::tryResetTiles() {
  // Does not wait: while another thread holds the level lock, nothing is reset and the result is
  // false.
  std::unique_lock<std::mutex> levelLock(gLevelLock, std::try_to_lock);
  if (!levelLock.owns_lock() || !tables().fcLevelsLoaded.load())
    return false;
  return resetTiles();
}

void CRoutingMap::releaseMemory() {
  // Same nesting as loadFunctionalClasses: the level lock first, then the tile lock.
  std::lock_guard<std::mutex> levelLock(gLevelLock);
  std::lock_guard<std::mutex> tileGuard(tileLock());
  RoutingGraphTables& t = tables();
  // Cleared first so loadTile refuses new work and the next loadFunctionalClasses queries the tree
  // again.
  t.fcLevelsLoaded = false;
  if (!t.tileLoaded)
    return;
  resetTilesLocked();
  t.tileCount = 0;
  t.tileLoaded.reset();
  t.tileLevels.clear();
  t.slopesAttempted.clear();
  t.slopesComplete.clear();
  t.tileSegments.clear();
  t.restrictions.clear();
  t.bicycleBarriers.clear();
}

// Also -1 for every tile while geometry was never requested, because the table is still empty
// then.
int32_t CRoutingMap::firstShapePoint(uint32_t tileId) const {
  return tileId < firstShapePoint_.size() ? firstShapePoint_[tileId] : -1;
}

int32_t CRoutingMap::firstNameId(uint32_t tileId) const {
  return tileId < firstNameId_.size() ? firstNameId_[tileId] : -1;
}

bool CRoutingMap::loadTile(uint32_t tileId, const TileLoadOptions& options,
                           std::set<uint32_t>* missing) {
  RoutingGraphTables& t = tables();
  // Whether a loaded tile still lacks its geometry is only known under the tile lock.
  if (!options.withGeometry && t.isLoaded(tileId))
    return true;
  // After an allocation failure, loads are refused only when no levels were read up front.
  if (t.memoryFailure.load() && fcLevelCount_ == 0)
    return false;
  if (!t.fcLevelsLoaded.load())
    return false;
  std::lock_guard<std::mutex> tileGuard(tileLock());
  return loadTileLocked(tileId, options, missing);
}

bool CRoutingMap::loadTileLocked(uint32_t tileId, const TileLoadOptions& options,
                                 std::set<uint32_t>* missing) {
  RoutingGraphTables& t = tables();
  // Ids outside 1..tileCount are refused, so unprepared tables with tileCount 0 refuse every id.
  if (tileId == 0 || tileId > t.tileCount)
    return false;
  // A loaded tile is packed again only to add geometry it still lacks.
  if (t.isLoaded(tileId) && !(options.withGeometry && firstShapePoint(tileId) < 0))
    return true;
  std::shared_ptr<RoadTile> tile = fetchTile(tileId, options);
  if (!tile) {
    // The id is reported as missing both when no tile could be fetched and when packTile refuses
    // it.
    if (missing != nullptr)
      missing->insert(tileId);
    return false;
  }
  if (!packTile(*tile, tileId, mapAccess_->getAttributes(0), options)) {
    if (missing != nullptr)
      missing->insert(tileId);
    return false;
  }
  return true;
}

std::shared_ptr<RoadTile> CRoutingMap::fetchTile(uint32_t tileId, const TileLoadOptions& options) {
  // Attribute table 0 is bound to every fetched tile; without it nothing is fetched.
  const RoadAttributeTable attributes = mapAccess_->getAttributes(0);
  if (attributes.count == 0)
    return nullptr;
  const uint32_t decodeOptions = options.withBicycleData ? kBicycleDecodeOptions : kDecodeOptions;
  const uint32_t version = mapAccess_->currentVersion();
  // Example: tile 5 gives the key 5 << 2 | 1 = 21.
  const uint32_t key = tileId << 2 | kRoadKeyKind;
  // Tries the cache first, then installed packages; a tile whose attributes cannot be bound counts
  // as absent.
  auto fetchNow = [&]() -> std::shared_ptr<RoadTile> {
    std::shared_ptr<RoadTile> tile =
        mapAccess_->tileCache().getTile(version, key, decodeOptions).road;
    if (!tile)
      tile = mapAccess_->packageManager().getTile(version, key, decodeOptions).road;
    if (tile && !tile->bindAttributes(attributes))
      return nullptr;
    return tile;
  };
  std::shared_ptr<RoadTile> tile = fetchNow();
  if (tile || !options.requestDownload)
    return tile;
  // Starts the download under the router's component bits; this call itself may already return the
  // tile.
  tile = mapAccess_->getRoadTile(0, tileId, kRouterComponent, decodeOptions);
  // Polls every 10 ms, at most waitSeconds * 100 times, while online. For example, waitSeconds 3
  // allows 300 tries, about 3 s plus fetch time, while 0 or going offline stops at once.
  for (int32_t attempt = 0; !tile && attempt < options.waitSeconds * 100 &&
                            tessara::HTTP::HttpManager::getInstance().isOnline();
       ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tile = fetchNow();
  }
  return tile;
}

// Runs under the tile lock; an unseen key gets the node table's next node and is entered in the
// index.
uint32_t CRoutingMap::findOrCreateNode(uint64_t key) {
  uint32_t node = nodeIndex_.find(key);
  if (node == NodeIndex::kNoNode) {
    node = tables().nodes.append(key);
    nodeIndex_.insert(key, node);
  }
  return node;
}

bool CRoutingMap::addNodes2Cross(uint32_t segmentId, uint64_t startKey, uint64_t endKey,
                                 uint32_t& startNode, uint32_t& endNode) {
  RoutingNodeTable& nodes = tables().nodes;
  try {
    // A chain's next segment starts where the last one ended. Keys are the tile's bytes, so
    // any key, the cache's empty mark included, may come: the cache counts only once filled.
    startNode = lastEndNode_ != NodeIndex::kNoNode && startKey == lastEndKey_
                    ? lastEndNode_
                    : findOrCreateNode(startKey);
    // Each node lists the directed ids of the segments that start or end at it.
    nodes.addDirectedId(startNode, RoutingSegmentId::startSide(segmentId));
    endNode = findOrCreateNode(endKey);
    nodes.addDirectedId(endNode, RoutingSegmentId::endSide(segmentId));
    lastEndKey_ = endKey;
    lastEndNode_ = endNode;
    return true;
  } catch (const std::exception& failure) {
    engineLogError(EngineLogModule::Router, "AddNodes2Cross() exception: %s", failure.what());
    tables().memoryFailure = true;
    return false;
  }
}

void CRoutingMap::appendGeometry(const RoadTile& tile, uint32_t tileId, uint32_t index,
                                 uint32_t nameReference) {
  const RoadSegment& segment = tile.segments[index];
  // The raw tree level, unlike the folded level packTile writes into the segment word.
  const uint16_t level = tables().tileLevels[tileId];
  int16_t heading = 0;
  // Each heading points from the next point back to this one, in degrees truncated to an integer.
  // The last point repeats the previous heading, and a one-point segment gets 0.
  for (int32_t p = segment.firstPoint; p < segment.pointEnd; ++p) {
    const MercatorPosition& point = tile.points[p];
    if (p + 1 < segment.pointEnd) {
      const MercatorPosition& next = tile.points[p + 1];
      heading = static_cast<int16_t>(
          std::atan2(static_cast<double>(point.y) - next.y, static_cast<double>(point.x) - next.x) *
          180.0 / std::numbers::pi);
    }
    ShapePoint shape;
    // Both parts come from the tile's bytes: their sum may leave the int range, and a point
    // that far off the world is held at its edge.
    shape.x = saturatingTruncate(static_cast<double>(tile.box.x0) + point.x);
    shape.y = saturatingTruncate(static_cast<double>(tile.box.y0) + point.y);
    shape.heading = heading;
    shape.level = level;
    // Every shape point carries its segment id and name reference, so a point can be traced back
    // without the tile.
    shape.segmentId = RoutingSegmentId::segmentId(tileId, index);
    shape.nameReference = nameReference;
    shapePoints_.push_back(shape);
  }
}

bool CRoutingMap::takeRestrictions(const RoadTile& tile, uint32_t tileId, bool withBicycleData) {
  RoutingGraphTables& t = tables();
  try {
    // Copies, so the decoded tile need not outlive packing.
    t.restrictions[tileId] = tile.pointRecordsA;
    // Without bicycle data the tile's barriers are emptied, replacing those of an earlier load.
    t.bicycleBarriers[tileId] =
        withBicycleData ? tile.pointRecordsB : std::vector<RoadPointRecord>();
    // Counts the bytes of both copies; resetTilesLocked sets the total back to zero.
    t.restrictionBytes += (t.restrictions[tileId].size() + t.bicycleBarriers[tileId].size()) *
                          sizeof(RoadPointRecord);
    for (const RoadPointRecord& record : t.restrictions[tileId]) {
      const bool nodeCost = restrictionKindOf(record) == RestrictionKind::kNodeCost;
      // codes[0] is the node key, and an unseen key gets a fresh node to hold the mark. Node-cost
      // records mark kNodeCost, every other kind kRestriction.
      t.nodes.setMark(findOrCreateNode(record.codes[0]),
                      nodeCost ? RoutingNodeMark::kNodeCost : RoutingNodeMark::kRestriction);
    }
    for (const RoadPointRecord& record : t.bicycleBarriers[tileId]) {
      t.nodes.setMark(findOrCreateNode(record.codes[0]), RoutingNodeMark::kBicycleBarrier);
    }
    return true;
  } catch (const std::exception& failure) {
    engineLogError(EngineLogModule::Router, "Loading tile, restriction table, exception: %s",
                   failure.what());
    t.memoryFailure = true;
    return false;
  }
}

bool CRoutingMap::packTile(const RoadTile& tile, uint32_t tileId,
                           const RoadAttributeTable& attributes, const TileLoadOptions& options) {
  RoutingGraphTables& t = tables();
  // Refusal comes before any table is touched.
  if (tileId == 0 || tileId > t.tileCount || !fitsTables(tile, attributes)) {
    engineLogError(EngineLogModule::Router, "Road tile %u refused", tileId);
    return false;
  }
  // For an already loaded tile only shape points and names are appended; the graph stays as it is.
  const bool geometryOnly = t.isLoaded(tileId);
  if (geometryOnly && !(options.withGeometry && firstShapePoint(tileId) < 0))
    return true;
  const std::size_t tableSize = std::size_t{t.tileCount} + 1;
  if (options.withGeometry) {
    // Sized on the first request, with -1 marking tiles that have no entries yet.
    if (firstShapePoint_.empty())
      firstShapePoint_.assign(tableSize, -1);
    // The tile's entries start at the current end, because they are appended in segment order
    // below.
    firstShapePoint_[tileId] = static_cast<int32_t>(shapePoints_.size());
  }
  if (options.withNames) {
    if (firstNameId_.empty())
      firstNameId_.assign(tableSize, -1);
    firstNameId_[tileId] = static_cast<int32_t>(segmentNameIds_.size());
  }
  std::vector<RoutingSegment> segments;
  if (!geometryOnly)
    segments.reserve(tile.segments.size());
  // Example: tree level 3 is stored as 2.
  const uint32_t level = levelField(t.tileLevels[tileId]);
  const RouteCostConstants& constants = routeCostConstants();
  for (uint32_t index = 0; index < tile.segments.size(); ++index) {
    const RoadSegment& source = tile.segments[index];
    const uint32_t segmentId = RoutingSegmentId::segmentId(tileId, index);
    const uint32_t nameReference = nameReferenceOf(source);
    if (options.withNames)
      segmentNameIds_.push_back(nameReference);
    if (options.withGeometry)
      appendGeometry(tile, tileId, index, nameReference);
    if (geometryOnly)
      continue;

    // The country number is read as uint16 and bounds-checked, so any number outside the table
    // counts as right-hand traffic.
    const uint32_t country = static_cast<uint16_t>(source.country);
    const bool leftHand = country < t.leftHandTraffic.size() && t.leftHandTraffic[country] != 0;
    // Length and end headings come from the segment's own points; headings are measured only when
    // takesHeadings allows.
    const SegmentShape shape =
        measureSegment(tile.points.data() + source.firstPoint, source.pointEnd - source.firstPoint,
                       takesHeadings(attributes, source.attributeIndex), constants.headingWindow,
                       constants.minimumHeadingLength);
    RoutingSegment segment;
    // Word 2 holds the attribute index's low 19 bits, the slope-not-computed mark, the level and
    // the left-hand bit. Word 3 holds valueD's low 16 bits, and word 4 the length with the
    // country's low byte in bits 24-31. Word 5 holds the start heading, the end heading from bit 8
    // and the category nibbles from bit 16. Words 0 and 1 get the nodes below.
    segment.words[2] = (source.attributeIndex & 0x7FFFF) |
                       RoutingSegment::kSlopeNotComputed << RoutingSegment::kSlopeShift |
                       level << RoutingSegment::kLevelShift |
                       (leftHand ? RoutingSegment::kLeftHandBit : 0);
    segment.words[3] = source.valueD & 0xFFFF;
    segment.words[4] = shape.length | (country & 0xFF) << 24;
    segment.words[5] = shape.startHeading | uint32_t{shape.endHeading} << 8 |
                       RoutingSpeedTables::categoryNibbles(static_cast<uint32_t>(source.extraValue))
                           << 16;
    // On failure the tile stays unmarked and its collected segments are discarded.
    if (!addNodes2Cross(segmentId, source.startCode, source.endCode, segment.words[0],
                        segment.words[1])) {
      return false;
    }
    segments.push_back(segment);
  }
  if (geometryOnly)
    return true;
  // Traffic bytes are written into the records before they become visible in tileSegments.
  takeTileTraffic(tileId, segments);
  t.totalSegments += segments.size();
  t.tileSegments[tileId] = std::move(segments);
  // The tile is marked only after its restrictions were taken.
  if (!takeRestrictions(tile, tileId, options.withBicycleData))
    return false;
  std::lock_guard<std::mutex> loadedGuard(gLoadedByteLock);
  // The release store pairs with the acquire load in isLoaded, so a thread that sees 1 also sees
  // this tile's segments, restrictions and nodes.
  t.tileLoaded[tileId].store(1, std::memory_order_release);
  return true;
}
