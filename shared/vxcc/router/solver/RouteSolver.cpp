// The solver's construction, its road tile cache and its per-tile bookkeeping, and the
// release of its memory.

#include "shared/vxcc/router/solver/RouteSolver.h"

#include <algorithm>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/config/RoutingParametersCache.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RoutingLocks.h"
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

// Below this many resident levels the search loads tiles as it goes.
constexpr int32_t kAllResidentLevels = 4;
// Road tile keys carry this kind in their two low bits; see roadTileKey.
constexpr uint32_t kRoadKeyKind = 1;
// Passed as the requester argument when getRoadTile asks whether a tile's download is queued.
constexpr uint8_t kAnyRequester = 0xFF;
// The area of a route is widened by this share of its larger side on every side.
constexpr double kRouteAreaMargin = 0.12;
constexpr int32_t kRouteAreaLevel = 5;

struct RouterKindLimits {
  int32_t explorationLimit;
  int32_t maxLoadedSegments;
};

// Kinds 0 and 1 share the largest limits, and any kind outside 0..3 falls back to 200000 and
// 1500000.
RouterKindLimits limitsOfRouterKind(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      return {200000, 4000000};
    case 2:
      return {125000, 1500000};
    case 3:
      return {75000, 1000000};
    default:
      return {200000, 1500000};
  }
}

// The tile id moves up two bits to make room for the kind, so tile 5 gives key 5 << 2 | 1 = 21;
// bits shifted out of the top are lost.
uint32_t roadTileKey(uint32_t tileId) {
  return tileId << 2 | kRoadKeyKind;
}

}  // namespace

RouteSolver::RouteSolver(MapAccess* mapAccess, CRouteClient* owner, int32_t levelCount,
                         bool liveTileRelease, const VxRouterInitParameters& parameters,
                         bool useLiveTraffic)
    : owner(owner),
      routerKind(parameters.routeQuality),
      ignoreLiveTraffic(!useLiveTraffic),
      liveTileRelease(liveTileRelease),
      mapAccess(mapAccess),
      routingMap(CRoutingMap::createInstance(mapAccess, levelCount, parameters)),
      routingTiles(&CRoutingMap::tables()),
      routingMapLock(&CRoutingMap::routingDataLock()),
      mapConfig(&MapSpecificConfig::instance()),
      heuristicPercent(routeCostConstants().heuristicPercent) {
  // Without a config path the three path members stay empty and the parameters cache's folder is
  // left unchanged. With "/data" the paths become "/data/v1/", "/data/v1/osm+" and
  // "/data/v1/configFiles".
  if (!parameters.routingConfigPath.empty()) {
    routingDataPath = parameters.routingConfigPath + "/" + "v1/";
    osmPlusPath = routingDataPath + "osm+";
    configFilesPath = routingDataPath + "configFiles";
    RoutingParametersCache::getInstance().setFolder(configFilesPath);
  }
  const RouterKindLimits limits = limitsOfRouterKind(routerKind);
  explorationLimit = limits.explorationLimit;
  maxLoadedSegments = limits.maxLoadedSegments;
  // Runs last because it reads routingMap, which the initialiser list has just created.
  prepareTileFlags();
}

RouteSolver::~RouteSolver() = default;

// Stays 0 until the routing map's tables report themselves loaded, so per-tile arrays sized from
// it get one slot.
uint32_t RouteSolver::tileCount() const {
  return routingTiles->tileLoaded ? routingTiles->tileCount : 0;
}

bool RouteSolver::mapDataReady() {
  return mapAccess != nullptr && mapAccess->slotVersion(mapSlot) != 0 &&
         !mapAccess->getRoadsTree(mapSlot).isEmpty() &&
         mapAccess->getAttributes(mapSlot).count != 0;
}

// Three lookups in turn: the last tile handed out, the solver's own cache, then the map access.
std::shared_ptr<RoadTile> RouteSolver::getRoadTile(int32_t tileId) {
  // Also checks lastTile, because a failed read leaves lastTileId at -1 with no tile.
  if (tileId == tileCache.lastTileId && tileCache.lastTile)
    return tileCache.lastTile;
  engineLog(EngineLogModule::Router, "Get tile %d from cache", tileId);
  if (std::shared_ptr<RoadTile> cached =
          tileCache.tiles.find(static_cast<uint32_t>(tileId), true)) {
    tileCache.lastTile = cached;
    tileCache.lastTileId = tileId;
    return cached;
  }
  engineLog(EngineLogModule::Router, "Get tile %d from map access", tileId);
  std::shared_ptr<RoadTile> tile;
  // Tile ids of 0 or below and a missing map access give a null tile without touching the map.
  if (mapAccess != nullptr && tileId > 0) {
    const uint32_t version = mapAccess->slotVersion(mapSlot);
    const uint32_t key = roadTileKey(static_cast<uint32_t>(tileId));
    // A tile on its way is not read meanwhile.
    const bool queued =
        isTileDownloadQueued(mapAccess->tileDownloader(), version, key, kAnyRequester);
    const RoadAttributeTable attributes = mapAccess->getAttributes(mapSlot);
    if (!queued && attributes.count != 0) {
      const uint32_t options = RoadTileDecodeOptions::kPointRecordsA;
      // The map's tile cache is tried before the installed packages.
      tile = mapAccess->tileCache().getTile(version, key, options).road;
      if (!tile)
        tile = mapAccess->packageManager().getTile(version, key, options).road;
      // A tile whose attributes cannot be bound counts as unreadable.
      if (tile && !tile->bindAttributes(attributes))
        tile.reset();
    }
  }
  // Failures are not cached: lastTileId goes to -1, so the next request for the same id reads the
  // map again.
  tileCache.lastTile = tile;
  engineLog(EngineLogModule::Router, "Get tile %d  from map access: %s", tileId,
            tile ? "SUCCESS" : "FAILED");
  if (tile) {
    tileCache.tiles.insert(static_cast<uint32_t>(tileId), tile);
    tileCache.lastTileId = tileId;
  } else {
    tileCache.lastTileId = -1;
  }
  return tile;
}

void RouteSolver::prepareTileFlags() {
  // Returns at once after a successful preparation. When the routing map cannot read its levels,
  // it also returns and leaves the arrays untouched.
  if (functionalClassesLoaded || !routingMap->loadFunctionalClasses())
    return;
  // One slot more than tileCount, so tile ids 1..tileCount index the arrays directly.
  const std::size_t size = std::size_t{tileCount()} + 1;
  tileLoadTried.assign(size, 0);
  tileFlags2.assign(size, 0);
  if (routingMap->levelCount() < kAllResidentLevels)
    loadTilesOnDemand = true;
  costCount = 0;
  // With no tiles, functionalClassesLoaded stays false and a later call tries again.
  if (tileCount() != 0) {
    tileCostBase.assign(size, kNoCostBlock);
    functionalClassesLoaded = true;
  }
}

bool RouteSolver::tryLoadTile(uint32_t tileId) {
  // The tile is marked tried before loading, even if the load fails, so loadTilesAround will not
  // retry it. Ids beyond the array are loaded but not marked.
  if (tileId < tileLoadTried.size())
    tileLoadTried[tileId] = 1;
  TileLoadOptions options;
  options.withBicycleData = bicycleRules;
  return routingMap->loadTile(tileId, options, &missingTiles);
}

bool RouteSolver::loadTilesAround(int32_t x, int32_t y, int32_t radius, int32_t level) {
  if (mapAccess == nullptr)
    return false;
  // x 1000, y 2000 and radius 50 give the box 950, 1950 to 1050, 2050; a negative radius shrinks
  // the box to the point.
  const double half = std::max(radius, 0);
  const TileBox box{saturatingTruncate(x - half), saturatingTruncate(y - half),
                    saturatingTruncate(x + half), saturatingTruncate(y + half)};
  std::vector<uint32_t> ids;
  mapAccess->getRoadsTree(mapSlot).queryMode1(box, level + 1, ids);
  bool allAvailable = true;
  for (const uint32_t id : ids) {
    // Id 0 and ids outside the per-tile arrays are skipped and do not affect the result; after
    // unloadRoutingMap every id is skipped.
    if (id == 0 || id >= tileLoadTried.size())
      continue;
    // A tile already tried is not loaded again; only its current loaded state counts.
    if (tileLoadTried[id] != 0) {
      allAvailable = allAvailable && routingTiles->isLoaded(id);
      continue;
    }
    // The load comes first in the expression, so one failure does not cut short the loads of the
    // tiles after it.
    allAvailable = tryLoadTile(id) && allAvailable;
  }
  return allAvailable;
}

bool RouteSolver::isRouteAreaMissing(const SRouteSolverInput& request) {
  if (mapAccess == nullptr)
    return true;
  const auto [minX, maxX] = std::minmax(request.startMercator[0], request.destinationMercator[0]);
  const auto [minY, maxY] = std::minmax(request.startMercator[1], request.destinationMercator[1]);
  // Start (0, 0) and destination (1000, 400) give a margin of 120 and the box -120, -120 to 1120,
  // 520.
  const double margin = kRouteAreaMargin * std::max(static_cast<double>(maxX) - minX,
                                                    static_cast<double>(maxY) - minY);
  const TileBox box{saturatingTruncate(minX - margin), saturatingTruncate(minY - margin),
                    saturatingTruncate(maxX + margin), saturatingTruncate(maxY + margin)};
  std::vector<uint32_t> ids;
  mapAccess->getRoadsTree(mapSlot).queryMode1(box, kRouteAreaLevel, ids);
  const uint32_t version = mapAccess->slotVersion(mapSlot);
  // An empty query result counts as nothing missing.
  return std::any_of(ids.begin(), ids.end(), [&](uint32_t id) {
    const uint32_t key = roadTileKey(id);
    return !mapAccess->packageManager().hasTile(version, key) &&
           !mapAccess->tileCache().hasTile(version, key);
  });
}

void RouteSolver::resetComputation() {
  std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
  costCount = 0;
  // Kind 3 off-line gives the arrays' capacity back; the other cases keep it for the next
  // computation.
  if (routerKind == 3 && !onlineMode) {
    std::vector<int32_t>().swap(costs);
    std::vector<int32_t>().swap(otherCosts);
  } else {
    costs.clear();
    otherCosts.clear();
  }
  if (liveTileRelease) {
    // Held exclusively only while the routing map resets its tiles.
    std::unique_lock<std::shared_mutex> poiTracker(gPoiTrackerRoutingLock);
    // When the reset fails, the tried flags, tileFlags2 and outOfMemory keep their values from the
    // last computation.
    if (!routingMap->tryResetTiles())
      return;
  }
  // Tiles may be tried again once the routing map has released them.
  std::fill(tileLoadTried.begin(), tileLoadTried.end(), 0);
  std::fill(tileFlags2.begin(), tileFlags2.end(), 0);
  outOfMemory = false;
}

void RouteSolver::releaseMemory() {
  // resetComputation may keep the cost arrays' capacity, so the swaps below free it in every case.
  resetComputation();
  tileCache.lastTile.reset();
  tileCache.lastTileId = -1;
  tileCache.tiles.clear();
  std::fill(tileCostBase.begin(), tileCostBase.end(), kNoCostBlock);
  costCount = 0;
  std::vector<int32_t>().swap(costs);
  std::vector<int32_t>().swap(otherCosts);
  freeProfileTables();
}

void RouteSolver::freeMemory() {
  // releaseMemory takes no lock itself; this std::mutex is not recursive, so a thread that already
  // holds it must call releaseMemory directly.
  std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
  releaseMemory();
}

void RouteSolver::unloadRoutingMap() {
  std::lock_guard<std::mutex> onboard(*gAntiMultiThreadingMutexPtr);
  releaseMemory();
  // Makes the next prepareTileFlags read the levels again and resize the per-tile arrays.
  functionalClassesLoaded = false;
  routingMap->releaseMemory();
  std::vector<uint8_t>().swap(tileLoadTried);
  std::vector<uint8_t>().swap(tileFlags2);
}
