// The tiles a computation needs: which are missing on the device, asking for them, waiting
// for them on the routing thread, and the corridor pages around a finished route.

#include <chrono>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/cache/TileCache.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/manager/RoutingTileRequests.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"

using namespace routing_tiles;

// Works out which road and terrain tiles a computation lacks, asks for them, and blocks the
// routing thread until they arrive or the wait has to stop. A road tile counts as present when the
// package manager or the tile cache holds it at the map's current version; the elevation manager
// judges terrain tiles. The waits sleep on wakeUp_ under mutex_. The downloader's notify callback
// reaches onTileDownloaded through the tileNotification_ holder, and that clears
// tileDownloadPending_ and wakes the waiter. waitForTilesDownload and downloadRouteCorridor walk
// their lists front to back and ask again for the first missing tile at kWaitPriority, while
// resetRoutes tells its caller when the kept main route's corridor must be asked for again.
bool RouteManager::tileOnDevice(uint32_t key) const {
  if (mapAccess_ == nullptr) {
    return false;
  }
  const uint32_t version = mapAccess_->currentVersion();
  return mapAccess_->packageManager().hasTile(version, key) ||
         mapAccess_->tileCache().hasTile(version, key);
}

void RouteManager::subscribeToTileDownloads() {
  if (mapAccess_ == nullptr) {
    return;
  }
  // The manager pointer is written under the holder's mutex, the same mutex the callback reads it
  // under, so a running callback sees either the old value or the new one.
  std::lock_guard guard(tileNotification_->mutex);
  engineLog(EngineLogModule::Router, "Subscribe to tile-download notifications.");
  tileNotification_->manager = this;
  // The callback captures tileNotification_ and not this, so it reaches the manager only through
  // the pointer that unsubscribeFromTileDownloads clears.
  mapAccess_->tileDownloader().setNotifyCallback([target = tileNotification_] {
    // A notification in flight while the manager shuts down finds no manager.
    std::lock_guard targetGuard(target->mutex);
    if (target->manager != nullptr) {
      target->manager->onTileDownloaded();
    }
  });
}

// The pointer is cleared first and under the holder's mutex, so a callback that is still delivered
// after this point does nothing. Only then is the downloader's callback replaced by an empty one.
void RouteManager::unsubscribeFromTileDownloads() {
  {
    std::lock_guard guard(tileNotification_->mutex);
    tileNotification_->manager = nullptr;
  }
  if (mapAccess_ != nullptr) {
    mapAccess_->tileDownloader().setNotifyCallback({});
  }
}

// Clearing tileDownloadPending_ makes the current waitOneTileStep count its step as progress. The
// notify is sent only while a wait is actually in progress.
void RouteManager::onTileDownloaded() {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  tileDownloadPending_ = false;
  if (waitingForTiles_) {
    wakeUp_.notify_all();
  }
}

// The caller holds mutex_ through lock. tileDownloadPending_ is set to counted before the sleep of
// at most kWaitStep. If it is still true on waking, no arrival came during the step, and the
// step's seconds are added to notices.waited. Otherwise the count restarts. With counted false it
// is always false, so the waits never add up to a hanging notice.
void RouteManager::waitOneTileStep(std::unique_lock<std::mutex>& lock, HangingNotices& notices,
                                   bool counted) {
  waitingForTiles_ = true;
  tileDownloadPending_ = counted;
  wakeUp_.wait_for(lock, kWaitStep);
  if (tileDownloadPending_) {
    notices.waited += kWaitStepSeconds;
  } else {
    notices.restart();
  }
  waitingForTiles_ = false;
}

// Called with mutex_ held. Under a clear-routes or map-update flag the current route is replaced
// by emptyRoute_ and stops being exposed. Otherwise it stays exposed, and relaunch tells the
// caller to ask again for its corridor.
void RouteManager::resetRoutes(bool& relaunch) {
  relaunch = false;
  routes_.clear();
  exposedRoutes_.clear();
  computedRoute_.reset();
  if (currentRoute_ != nullptr) {
    if ((runningFlags_ & (ManagerFlags::kClearRoutes | ManagerFlags::kMapUpdate)) != 0) {
      currentRoute_ = emptyRoute_;
      runningFlags_ &= ~ManagerFlags::kRouteExposed;
    } else {
      exposedRoutes_.push_back(currentRoute_);
      engineLog(EngineLogModule::Router, "Relaunch corridor download for the main route");
      relaunch = true;
    }
  }
  // Both clear flags are consumed here, so the next pass does not clear again.
  runningFlags_ &= ~(ManagerFlags::kClearRoutes | ManagerFlags::kClearAlternatives);
  if (pendingKind_ == CommandKind::kCancel) {
    pendingKind_ = CommandKind::kNone;
  }
}

// Adds every id that is not on the device and returns true only when the set grew. Ids already in
// missing therefore do not count, and an empty list returns false without logging. Without an
// elevation manager every terrain id counts as missing.
bool RouteManager::collectMissingTiles(const std::vector<uint32_t>& tileIds, TileKind kind,
                                       std::unordered_set<int32_t>& missing) {
  if (tileIds.empty()) {
    return false;
  }
  engineLog(EngineLogModule::Router, "Check for locally missing tiles ...");
  const std::size_t before = missing.size();
  for (const uint32_t id : tileIds) {
    const bool onDevice =
        kind == TileKind::kTerrain
            ? elevationManager_ != nullptr && elevationManager_->isTileAvailable(id)
            : tileOnDevice(roadKey(static_cast<int32_t>(id)));
    if (!onDevice) {
      missing.insert(static_cast<int32_t>(id));
    }
  }
  return missing.size() > before;
}

// The set is copied into a vector, so the tiles are asked for in the set's iteration order.
bool RouteManager::downloadTiles(const std::unordered_set<int32_t>& tileIds, TileKind kind,
                                 int32_t priorityFloor) {
  return downloadTiles(std::vector<int32_t>(tileIds.begin(), tileIds.end()), kind, priorityFloor);
}

// Returns true when at least one request went out. Duplicates, road tiles already on the device,
// and terrain tiles for which requestTile returns true are all skipped. Without an elevation
// manager nothing is requested for terrain.
bool RouteManager::downloadTiles(const std::vector<int32_t>& tileIds, TileKind kind,
                                 int32_t priorityFloor) {
  if (tileIds.empty() || mapAccess_ == nullptr || !online()) {
    return false;
  }
  engineLog(EngineLogModule::Router, "Download a list of tiles");
  int32_t priority = kTilePriorityStart;
  bool requested = false;
  std::unordered_set<int32_t> asked;
  for (const int32_t id : tileIds) {
    if (!asked.insert(id).second) {
      continue;
    }
    if (kind == TileKind::kTerrain) {
      if (elevationManager_ == nullptr ||
          elevationManager_->requestTile(static_cast<uint32_t>(id), kRoutingComponent, priority)) {
        continue;
      }
    } else {
      const uint32_t key = roadKey(id);
      if (tileOnDevice(key)) {
        continue;
      }
      downloadTile(mapAccess_->tileDownloader(), mapAccess_->currentVersion(), key, kNotify,
                   kRoutingComponent, priority);
    }
    // The priority drops by one per request down to priorityFloor and then stays there. For
    // example, with a start of 255 and a floor of 250, the tiles get 255, 254, 253, 252, 251, 250,
    // 250 and so on. A floor at or above the start keeps every tile at the start value.
    if (priority > priorityFloor) {
      --priority;
    }
    requested = true;
  }
  return requested;
}

// The set is copied into a vector, so the wait order follows the set's iteration order.
int32_t RouteManager::waitForTilesDownload(const std::unordered_set<int32_t>& tileIds,
                                           TileKind kind, bool countWait) {
  return waitForTilesDownload(std::vector<int32_t>(tileIds.begin(), tileIds.end()), kind,
                              countWait);
}

// Returns 0 when every tile is present, eCOMPUTATION_ERROR without map access, and otherwise one
// of the stop codes below. The loop has no limit of its own.
int32_t RouteManager::waitForTilesDownload(const std::vector<int32_t>& tileIds, TileKind kind,
                                           bool countWait) {
  if (tileIds.empty()) {
    return 0;
  }
  engineLog(EngineLogModule::Router, "Wait for tiles to be downloaded ...");
  if (mapAccess_ == nullptr) {
    // Nothing can arrive without the map data.
    return eCOMPUTATION_ERROR;
  }
  const bool terrain = kind == TileKind::kTerrain;
  // This only checks. The scan below uses requestTile for terrain, which also queues the tile.
  const auto onDevice = [&](int32_t id) {
    return terrain ? elevationManager_ != nullptr &&
                         elevationManager_->isTileAvailable(static_cast<uint32_t>(id))
                   : tileOnDevice(roadKey(id));
  };
  HangingNotices notices;
  // first only moves forward, so tiles before it are not checked again.
  std::size_t first = 0;
  for (;;) {
    // Tiles that are on the device stay there; a terrain tile missing is queued by its
    // request, the first road tile missing is asked for again ahead of all others.
    while (first < tileIds.size()) {
      const int32_t id = tileIds[first];
      const bool present =
          terrain ? elevationManager_ != nullptr &&
                        elevationManager_->requestTile(static_cast<uint32_t>(id), kRoutingComponent,
                                                       kWaitPriority)
                  : tileOnDevice(roadKey(id));
      if (!present) {
        break;
      }
      ++first;
    }
    if (first == tileIds.size()) {
      return 0;
    }
    // A missing terrain tile was already queued by the requestTile call of the scan.
    if (!terrain) {
      downloadTile(mapAccess_->tileDownloader(), mapAccess_->currentVersion(),
                   roadKey(tileIds[first]), kNotify, kRoutingComponent, kWaitPriority);
    }
    if (!online()) {
      return eAPP_IS_OFFLINE;
    }

    bool internet = true;
    {
      std::unique_lock lock(mutex_);
      // The recheck under mutex_ catches a tile that arrived since the scan. onTileDownloaded
      // needs this mutex, so it cannot fire between this check and the wait.
      std::size_t waitedFor = first;
      while (waitedFor < tileIds.size() && onDevice(tileIds[waitedFor])) {
        ++waitedFor;
      }
      if (waitedFor < tileIds.size()) {
        const int32_t id = tileIds[waitedFor];
        if (terrain) {
          engineLog(EngineLogModule::Router, "Wait for the terrain tile with X %d %d lvl %d",
                    (id >> 10) & 1023, id & 1023, (id >> 20) & 63);
        } else {
          engineLog(EngineLogModule::Router, "Wait for the road tile with id %d", id);
        }
        waitOneTileStep(lock, notices, countWait);
      }
      // internetAvailable_ is read while mutex_ is still held.
      internet = internetAvailable_;
    }

    const bool isOnline = online();
    if (!isOnline || !internet || !solver_.keepRunning.load()) {
      engineLog(EngineLogModule::Router, "%s stop waiting for tiles.",
                !isOnline   ? "App is in offline mode:"
                : !internet ? "Internet was turned off"
                            : "Route was canceled:");
      // Every routing download still queued is dropped before returning the stop code.
      mapAccess_->releaseDownloads(kRoutingComponent);
      return !isOnline   ? eAPP_IS_OFFLINE
             : !internet ? eINTERNET_IS_TURNED_OFF
                         : eCOMPUTATION_CANCELED;
    }
    if (notices.due()) {
      engineLog(EngineLogModule::Router,
                "waitForTilesDownload(): current wait: %f seconds. Send "
                "onlineRouteComputationHanging()",
                notices.waited);
      // The waited seconds are rounded to the nearest whole second.
      sendHangingNotice(static_cast<int32_t>(std::lround(notices.waited)));
    }
  }
}

// Runs only when the corridor switch is set, the computation flags ask for corridor content, and
// the route has corridor pages. The keys go straight to tileOnDevice, without roadKey.
void RouteManager::downloadRouteCorridor(const std::shared_ptr<CRoute>& route) {
  if (route == nullptr || mapAccess_ == nullptr || !online()) {
    return;
  }
  std::vector<int32_t> pages;
  bool waitForCorridor = false;
  {
    std::shared_lock reading(route->lock);
    const SRouteSolverInput& input = route->input;
    if (!input.requestSwitches[kCorridorSwitch] ||
        (input.computeFlags & static_cast<int32_t>(CRoute::kCorridorContent)) == 0 ||
        route->corridorPages.empty()) {
      return;
    }
    // The pages are copied under the shared lock, so the downloads and waits below run without
    // holding the route's lock.
    pages = route->corridorPages;
    waitForCorridor = input.requestSwitches[kWaitForCorridorSwitch];
  }
  engineLog(EngineLogModule::Router, "Download the corridor");
  const uint32_t version = mapAccess_->currentVersion();
  TileDownloader& downloader = mapAccess_->tileDownloader();
  const auto pageOnDevice = [&](int32_t key) { return tileOnDevice(static_cast<uint32_t>(key)); };

  int32_t priority = kTilePriorityStart;
  std::unordered_set<int32_t> met;
  for (const int32_t key : pages) {
    if (!met.insert(key).second || pageOnDevice(key)) {
      continue;
    }
    downloadTile(downloader, version, static_cast<uint32_t>(key), kNotify, kRoutingComponent,
                 priority);
    // The same stepping as in downloadTiles, down to kCorridorPriorityFloor.
    if (priority > kCorridorPriorityFloor) {
      --priority;
    }
  }
  if (!waitForCorridor) {
    return;
  }

  engineLog(EngineLogModule::Router, "Wait for the corridor's download");
  std::size_t index = 0;
  for (;;) {
    while (index < pages.size() && pageOnDevice(pages[index])) {
      ++index;
    }
    if (index < pages.size()) {
      // The page may have arrived since the last look.
      if (pageOnDevice(pages[index])) {
        continue;
      }
      downloadTile(downloader, version, static_cast<uint32_t>(pages[index]), kNotify,
                   kRoutingComponent, kWaitPriority);
    }
    if (index >= pages.size()) {
      return;
    }
    {
      std::unique_lock lock(mutex_);
      std::size_t waitedFor = index;
      while (waitedFor < pages.size() && pageOnDevice(pages[waitedFor])) {
        ++waitedFor;
      }
      if (waitedFor < pages.size()) {
        const int32_t key = pages[waitedFor];
        engineLog(EngineLogModule::Router, "Wait for the corridor page %d of type  %d", key >> 2,
                  key & 3);
        waitingForTiles_ = true;
        // This wait has no timeout, so only a notify_all on wakeUp_ ends it. The loop then checks
        // the pages again.
        wakeUp_.wait(lock);
        waitingForTiles_ = false;
      }
    }
    const bool isOnline = online();
    if (isOnline && solver_.keepRunning.load()) {
      continue;
    }
    engineLog(EngineLogModule::Router, "%s stop waiting for corridor pages.",
              isOnline ? "Route was canceled:" : "App is in offline mode:");
    {
      std::lock_guard guard(mutex_);
      // A canceled route is reset only when it is no longer the current one. Going offline always
      // resets it.
      if (!isOnline || route != currentRoute_) {
        route->reset(0);
        std::unique_lock writing(route->lock);
        route->setStatus(isOnline ? eCOMPUTATION_CANCELED : eAPP_IS_OFFLINE);
      }
    }
    mapAccess_->releaseDownloads(kRoutingComponent);
    return;
  }
}
