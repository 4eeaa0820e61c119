// The route manager's construction and shutdown, its lookups and queries over the exposed
// routes and the cache, and the exposure of a computed route.

#include "shared/vxcc/router/manager/RouteManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/VXRouteInfo.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Both owners of a solver leave the routing map's resident levels to the map itself.
constexpr int32_t kSolverLevelCount = 0;
// Positions closer than this to (0, 0) in both degrees stand for no position.
constexpr float kNoPosition = 0.01f;

// Either coordinate alone is enough. Example: (0.005, -0.003) counts as no position, while (0.005,
// 0.02) counts as a position.
bool hasPosition(float longitude, float latitude) {
  return std::fabs(longitude) >= kNoPosition || std::fabs(latitude) >= kNoPosition;
}

bool itemOnSegment(const RouteItem& item, const SegmentForMatching& segment) {
  // The low bit of segDir is dropped before it is compared with the segment index; for instance,
  // segDir 7 matches segment 3.
  return item.tileId == segment.tileId && (item.segDir >> 1) == segment.segmentIndex;
}

// Route files of an earlier run are discarded with their folder.
void discardEarlierRouteFiles(const std::string& folder) {
  // A missing or empty folder is kept as it is; a folder with any entry is removed together with
  // its contents.
  if (folder.empty() || !isDirectory(folder)) {
    return;
  }
  std::vector<std::string> entries;
  listDirectory(folder, entries, ListAllEntries);
  if (!entries.empty()) {
    removeRecursive(folder);
  }
}

}  // namespace

RouteManager* RouteManager::createInstance(MapAccess* mapAccess, const std::string& routeServerUrl,
                                           const std::string& startParameters,
                                           const std::string& routeTempFolder,
                                           const VxRouterInitParameters& routerParameters) {
  // The caller receives a plain new pointer and owns the instance.
  return new RouteManager(mapAccess, routeServerUrl, startParameters, routeTempFolder,
                          routerParameters);
}

// startParameters is ignored. emptyRoute_ starts as the current route, and lastDriveHull_ shares
// the exposed drive hull. The solver receives this manager and kSolverLevelCount.
RouteManager::RouteManager(MapAccess* mapAccess, std::string routeServerUrl,
                           std::string /*startParameters*/, std::string routeTempFolder,
                           const VxRouterInitParameters& routerParameters)
    : routingFolder_(routerParameters.routingConfigPath),
      routingConfigFileName_(routerParameters.routingConfigFile),
      routeQuality_(routerParameters.routeQuality),
      emptyRoute_(std::make_shared<CRoute>(0, std::string())),
      currentRoute_(emptyRoute_),
      exposedDriveHull_(std::make_shared<CDriveHull>(0)),
      lastDriveHull_(exposedDriveHull_),
      mapAccess_(mapAccess),
      solver_(mapAccess, this, kSolverLevelCount, true, routerParameters, true),
      elevationManager_(mapAccess != nullptr ? &mapAccess->elevationManager() : nullptr),
      routeServerUrl_(std::move(routeServerUrl)),
      routeTempFolder_(ensureTrailingSlash(routeTempFolder)) {
  pendingInput_.autoUniqueId = true;
  pendingInput_.reset();
  // The routing thread arms the solver's keep-running flag when it takes a command.
  solver_.ownerArmsKeepRunning = true;

  // The placeholder route reads as a finished, reported, cancelled route with a matching api code.
  // Since isUsable rejects its status, tryReadFollowableRoute never returns it.
  emptyRoute_->status = eCOMPUTATION_CANCELED;
  emptyRoute_->apiCode = resultClassToApiCode(routeStatusToResultClass(eCOMPUTATION_CANCELED));
  emptyRoute_->input.continueWord = 0;
  emptyRoute_->earlySignalled = true;
  emptyRoute_->completed = true;

  // The folder is taken as given here, not as routeTempFolder_ with its trailing slash.
  discardEarlierRouteFiles(routeTempFolder);
  subscribeToTileDownloads();  // Tile waits

  // A failed thread start is only logged; construction still completes.
  if (!routingThread_.start()) {
    engineLog(EngineLogModule::Router, "Error: cannot create routing thread!!!");
  }
}

// The drive hulls are dropped under the mutex before shutdown stops and joins the routing thread.
RouteManager::~RouteManager() {
  {
    std::lock_guard guard(mutex_);
    exposedDriveHull_.reset();
    lastDriveHull_.reset();
  }
  shutdown();
}

// A second call returns at once because of shuttingDown_. Under the mutex, the solver is stopped,
// the pending kind is cleared and every waiter is woken. The thread is joined only after the mutex
// is released, because the routing thread takes mutex_ itself while finishing a computation.
void RouteManager::shutdown() {
  {
    std::lock_guard guard(mutex_);
    if (shuttingDown_) {
      return;
    }
    shuttingDown_ = true;
    solver_.keepRunning.store(false);
    pendingKind_ = 0;
    wakeUp_.notify_all();
  }
  unsubscribeFromTileDownloads();  // Tile waits
  releaseComputationLatch();
  routingThread_.join();
}

void RouteManager::setOnline(bool online) {
  // Only going offline matters: it wakes a tile wait, so the waiting computation checks online
  // mode now instead of at its timeout.
  if (online) {
    return;
  }
  std::lock_guard guard(mutex_);
  if (waitingForTiles_) {
    wakeUp_.notify_all();
  }
}

void RouteManager::informAboutInternetStatus(bool available) {
  std::lock_guard guard(mutex_);
  // Changes are ignored once shutdown has begun.
  if (!shuttingDown_) {
    internetAvailable_ = available;
  }
}

void RouteManager::setMatcher(IRouteReceiver* matcher) {
  // The matcher is stored without taking the mutex.
  matcher_ = matcher;
}

void RouteManager::setRouteBoxSink(RouteBoxSink sink) {
  std::lock_guard guard(mutex_);
  routeBoxSink_ = std::move(sink);
}

void RouteManager::setServerTexts(const std::string& routeServerUrl, const std::string& serviceName,
                                  const std::string& serviceVersion) {
  std::lock_guard guard(mutex_);
  routeServerUrl_ = routeServerUrl;
  routeServerName_ = serviceName;
  routeServerVersion_ = serviceVersion;
}

// A route is usable when it has succeeded, or when it is an in-progress server route past
// kUsableServerProgress, as a long page-by-page route is after its early report. The progress
// checked is the solver's own, not a per-route value.
bool RouteManager::isUsable(const std::shared_ptr<CRoute>& route) const {
  if (!route) {
    return false;
  }
  return route->status == eSUCCESS ||
         (route->status == eIN_PROGRESS && route->source == CRouterOutput::kSourceServer &&
          solver_.progress.load() > kUsableServerProgress);
}

// The caller must hold mutex_. Exposed routes are searched before the cache. The result is
// kAnswerShuttingDown, kAnswerDone or kAnswerUnknownRoute.
int32_t RouteManager::findRouteLocked(int32_t uniqueId, std::shared_ptr<CRoute>& route) const {
  if (shuttingDown_) {
    return kAnswerShuttingDown;
  }
  if (std::shared_ptr<CRoute> exposed = queryableRouteWithId(uniqueId)) {
    route = std::move(exposed);
    return kAnswerDone;
  }
  const auto cached = routeCache_.find(uniqueId);
  if (cached != routeCache_.end()) {
    route = cached->second;
    return kAnswerDone;
  }
  return kAnswerUnknownRoute;
}

int32_t RouteManager::findRoute(int32_t uniqueId, std::shared_ptr<CRoute>& route) {
  std::lock_guard guard(mutex_);
  return findRouteLocked(uniqueId, route);
}

int32_t RouteManager::findSucceededRouteLocked(int32_t uniqueId,
                                               std::shared_ptr<CRoute>& route) const {
  const int32_t found = findRouteLocked(uniqueId, route);
  if (found != kAnswerDone) {
    return found;
  }
  // A route that was found but did not succeed gives kAnswerRouteFailed, not kAnswerUnknownRoute.
  return route && route->status == eSUCCESS ? kAnswerDone : kAnswerRouteFailed;
}

int32_t RouteManager::findSucceededRoute(int32_t uniqueId, std::shared_ptr<CRoute>& route) {
  std::lock_guard guard(mutex_);
  return findSucceededRouteLocked(uniqueId, route);
}

int32_t RouteManager::getRouteCountries(int32_t uniqueId, std::vector<std::string>& countries) {
  std::lock_guard guard(mutex_);
  std::shared_ptr<CRoute> route;
  const int32_t found = findSucceededRouteLocked(uniqueId, route);
  if (found != kAnswerDone) {
    return found;
  }
  std::shared_lock read(route->lock);
  // Without the countries content flag, the answer is kAnswerNoData and countries is left
  // untouched.
  if ((route->contentFlags & CRoute::kCountriesContent) == 0) {
    return kAnswerNoData;
  }
  countries = route->countryCodes;
  return kAnswerDone;
}

int32_t RouteManager::getRouteInfo(int32_t uniqueId, VXRouteInfo& info) {
  std::lock_guard guard(mutex_);
  std::shared_ptr<CRoute> route;
  const int32_t found = findRouteLocked(uniqueId, route);
  if (found != kAnswerDone) {
    return found;
  }
  // A null route that was found still answers kAnswerDone and leaves info unchanged.
  if (route) {
    std::shared_lock read(route->lock);
    fillRouteInfo(*route, info);
  }
  return kAnswerDone;
}

void RouteManager::fillRouteInfo(const CRoute& route, VXRouteInfo& info) {
  info.routeId = route.uniqueId;
  info.routeMode = route.input.routeProfile.toRouteMode();
  info.hasHighways = route.hasHighWays != 0;
  info.hasTolls = route.hasTolls != 0;
  info.hasFerries = route.hasFerries != 0;
  // The float durations are cut to whole values with saturation at the range limits.
  info.estimatedTime = saturatingTruncate(route.duration);
  info.timeWithoutTraffic = saturatingTruncate(route.durationNoTraffic);
  info.usesLiveTraffic = route.input.routeProfile.useLiveTraffic;
  info.viaPoints.clear();
  for (const ViaPointEntry& via : route.viaInfo) {
    VXViaPointInfo entry;
    entry.id = via.identifier;
    entry.timeTo = via.timeToVia;
    entry.distanceTo = via.distanceToVia;
    entry.longitude = via.longitude;
    entry.latitude = via.latitude;
    info.viaPoints.push_back(entry);
  }
}

// For each route item carrying incidents, the distance and time from the traveller's item are
// recorded, or -1 for items behind or when no item is known. The item's own length is also
// recorded. The answer is kAnswerNoData when the route has no elements and kAnswerNoTraffic when
// there is no traffic manager.
int32_t RouteManager::getIncidentsOnRoute(int32_t uniqueId, float longitude, float latitude,
                                          const SegmentForMatching& segment,
                                          VXIncidentsOnRoute& incidents) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return kAnswerShuttingDown;
  }
  incidents.clear();
  std::shared_ptr<CRoute> route;
  const int32_t found = findSucceededRouteLocked(uniqueId, route);
  if (found != kAnswerDone) {
    return found;
  }
  {
    std::shared_lock read(route->lock);
    if ((route->contentFlags & CRoute::kElementsContent) == 0) {
      return kAnswerNoData;
    }
  }
  const std::shared_ptr<TrafficManager> traffic = TrafficManager::getInstance();
  if (!traffic) {
    return kAnswerNoTraffic;
  }
  // A position near (0, 0) counts as the route's start, item 0, rather than as unknown.
  const int32_t current = hasPosition(longitude, latitude)
                              ? findRouteItemIndex(longitude, latitude, segment, route, true)
                              : 0;
  std::shared_lock read(route->lock);
  const auto& items = route->items;
  // The current index must point at an existing item; -1 or an index out of range leaves every
  // distance at -1.
  const bool currentInside = current >= 0 && static_cast<std::size_t>(current) < items.size() &&
                             items[static_cast<std::size_t>(current)];
  for (std::size_t j = 0; j < items.size(); ++j) {
    if (!items[j]) {
      continue;
    }
    const RouteItem& item = *items[j];
    std::vector<CustomRoutingItem> onSegment;
    traffic->getIncidentsOnSegment(static_cast<int32_t>(static_cast<uint32_t>(item.tileId) << 13 |
                                                        static_cast<uint32_t>(item.segDir)),
                                   onSegment);
    if (onSegment.empty()) {
      continue;
    }
    // Ahead of the traveller: how far and how long from there; behind or unknown: -1.
    VXIncidentTimeAndLength ahead{-1, 0};
    int32_t distance = -1;
    if (currentInside && static_cast<int32_t>(j) >= current) {
      const RouteItem& at = *items[static_cast<std::size_t>(current)];
      // Example: a current item 12000 m from the destination and this item at 9000 m give a
      // distance of 3000.
      distance = at.distanceToDestination - item.distanceToDestination;
      ahead.time = at.timeToDestination - item.timeToDestination;
    }
    const bool last = j + 1 == items.size() || !items[j + 1];
    // The item's length is its distance to the destination minus the next item's. Example: 9000
    // and a next item at 8600 give 400. A last item, or one followed by a null, takes its whole
    // distance.
    ahead.length = item.distanceToDestination - (last ? 0 : items[j + 1]->distanceToDestination);
    for (const CustomRoutingItem& incident : onSegment) {
      VXIncidentTimeAndLength entry = ahead;
      const auto held = incidents.find({incident.incidentId, 0});
      // When an entry for the incident is found, its length is added only if that entry lay ahead
      // of the traveller. The old entry is then replaced by one keyed with this item's distance.
      if (held != incidents.end()) {
        // An incident over several items covers their lengths together.
        if (held->first.distance != -1) {
          entry.length += held->second.length;
        }
        incidents.erase(held);
      }
      incidents.emplace(VXIncidentIdAndDistance{incident.incidentId, distance}, entry);
    }
  }
  return kAnswerDone;
}

// Only a successful route that has been reported, early or suppressed, is cached. Any other found
// route gives kAnswerUnknownRoute. A second call with the same id overwrites the cached entry.
int32_t RouteManager::cacheRoute(int32_t uniqueId) {
  std::lock_guard guard(mutex_);
  std::shared_ptr<CRoute> route;
  const int32_t found = findRouteLocked(uniqueId, route);
  if (found != kAnswerDone) {
    return found;
  }
  // A finished route is kept once it has been reported, finally or early: long routes are
  // reported early, every other route only finally.
  if (!route || route->status != eSUCCESS || !(route->earlySignalled || route->signalSuppressed)) {
    return kAnswerUnknownRoute;
  }
  routeCache_[route->uniqueId] = route;
  return kAnswerDone;
}

void RouteManager::unCacheRoute(int32_t uniqueId) {
  std::lock_guard guard(mutex_);
  if (!shuttingDown_) {
    routeCache_.erase(uniqueId);
  }
}

void RouteManager::unCacheAllRoutes() {
  std::lock_guard guard(mutex_);
  if (!shuttingDown_) {
    routeCache_.clear();
  }
}

// The caller holds mutex_; an out-of-range index is ignored. While modifying actions run, the
// route takes the current route's slot in exposedRoutes_, or slot 0 when the current route is not
// listed. Otherwise index 0 restarts the list with this route as current, and any index appends a
// route not yet listed.
void RouteManager::exposeRoute(std::size_t index) {
  if (index >= routes_.size()) {
    return;
  }
  const std::shared_ptr<CRoute>& route = routes_[index];
  if ((runningFlags_ & ManagerFlags::kModifyingActions) != 0) {
    const auto old = std::find(exposedRoutes_.begin(), exposedRoutes_.end(), currentRoute_);
    const std::size_t position =
        old == exposedRoutes_.end() ? 0 : static_cast<std::size_t>(old - exposedRoutes_.begin());
    currentRoute_ = route;
    if (exposedRoutes_.empty()) {
      exposedRoutes_.push_back(route);
    } else {
      exposedRoutes_[position] = route;
    }
  } else {
    if (index == 0) {
      currentRoute_ = route;
      exposedRoutes_.clear();
    }
    if (std::find(exposedRoutes_.begin(), exposedRoutes_.end(), route) == exposedRoutes_.end()) {
      exposedRoutes_.push_back(route);
    }
  }
  if (index == 0) {
    routeState_ = kRouteStateExposed;
    // Both flags are cleared and kRouteExposed is set again, so only kNotExposedYet ends up
    // removed.
    runningFlags_ =
        (runningFlags_ & ~(ManagerFlags::kNotExposedYet | ManagerFlags::kRouteExposed)) |
        ManagerFlags::kRouteExposed;
  }
}

// Gives -1 without a route or a position. Without scan and outside navigation, the current item's
// index is returned unmatched. Otherwise the current item wins if it lies on the segment, then the
// first item that does, then the current index if it is in range.
int32_t RouteManager::findRouteItemIndex(float longitude, float latitude,
                                         const SegmentForMatching& segment,
                                         const std::shared_ptr<CRoute>& route, bool scan) const {
  if (!route || !hasPosition(longitude, latitude)) {
    return -1;
  }
  std::shared_lock read(route->lock);
  const int32_t hint = !route->items.empty() && route->currentItem ? route->currentItem->index : -1;
  if (!scan && (runningFlags_ & ManagerFlags::kNavigation) == 0) {
    return hint;
  }
  const auto& items = route->items;
  const bool hintInside = hint >= 0 && static_cast<std::size_t>(hint) < items.size();
  if (hintInside && items[hint] && itemOnSegment(*items[hint], segment)) {
    return hint;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] && itemOnSegment(*items[i], segment)) {
      return static_cast<int32_t>(i);
    }
  }
  return hintInside ? hint : -1;
}

int32_t RouteManager::getStatusOfLastRouteComputation() const {
  // The solver's last status is converted to the interface's status codes.
  return routeStatusToInterfaceStatus(solver_.lastStatus.load());
}

bool RouteManager::trySetAutoUniqueId(bool on) {
  // This only tries the mutex: a busy mutex or a shutdown gives false instead of a wait.
  std::unique_lock guard(mutex_, std::try_to_lock);
  if (!guard.owns_lock() || shuttingDown_) {
    return false;
  }
  pendingInput_.autoUniqueId = on;
  return true;
}

bool RouteManager::requestFreeMemory(int wait) {
  engineLog(EngineLogModule::Router, "Free memory request");
  std::unique_lock guard(mutex_, std::defer_lock);
  // Only wait 1 blocks on the mutex; any other value gives up when the mutex is busy.
  if (wait == 1) {
    guard.lock();
  } else if (!guard.try_lock()) {
    return false;
  }
  return freeMemory();
}

// The caller holds mutex_. The request is refused while a computation runs.
bool RouteManager::freeMemory() {
  if (computing_) {
    return false;
  }
  engineLog(EngineLogModule::Router, "Memory is being freed");
  solver_.freeMemory();
  return true;
}

void RouteManager::setNavigationMode(int32_t mode) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  // Any non-zero mode turns navigation on and also sets kModifiesRoute. Turning navigation off
  // clears only kNavigation, so kModifiesRoute stays set.
  if (mode != 0) {
    runningFlags_ |= ManagerFlags::kNavigation | ManagerFlags::kModifiesRoute;
  } else {
    runningFlags_ &= ~ManagerFlags::kNavigation;
  }
}

bool RouteManager::tryReadCurrentRoute(std::shared_ptr<CRoute>& route) {
  // On failure, route is left unchanged.
  std::unique_lock guard(mutex_, std::try_to_lock);
  if (!guard.owns_lock() || shuttingDown_) {
    return false;
  }
  route = currentRoute_;
  return true;
}

std::shared_ptr<CRoute> RouteManager::tryReadFollowableRoute() {
  std::unique_lock guard(mutex_, std::try_to_lock);
  // Gives null when the mutex is busy, during shutdown or a computation, for an unusable route,
  // and for a route that is neither completed nor early signalled.
  if (!guard.owns_lock() || shuttingDown_ || computing_ || !isUsable(currentRoute_) ||
      !(currentRoute_->completed || currentRoute_->earlySignalled)) {
    return nullptr;
  }
  return currentRoute_;
}

void RouteManager::setFollowedItem(const std::shared_ptr<CRoute>& route,
                                   const std::shared_ptr<RouteItem>& item) {
  std::lock_guard guard(mutex_);
  // A null route argument targets the current route. A route with no items gets a null current
  // item whatever item is passed.
  const std::shared_ptr<CRoute>& target = route ? route : currentRoute_;
  if (target) {
    // The advisor and the place tracker read the current item under the route's read lock
    // on their own threads.
    std::unique_lock writing(target->lock);
    target->currentItem = target->items.empty() ? nullptr : item;
  }
}

bool RouteManager::isShuttingDown() {
  std::lock_guard guard(mutex_);
  return shuttingDown_;
}

int32_t RouteManager::routeState() {
  std::lock_guard guard(mutex_);
  return routeState_;
}

int32_t RouteManager::pendingKind() {
  std::lock_guard guard(mutex_);
  return pendingKind_;
}

uint32_t RouteManager::pendingFlags() {
  std::lock_guard guard(mutex_);
  return pendingFlags_;
}

uint32_t RouteManager::runningFlags() {
  std::lock_guard guard(mutex_);
  return runningFlags_;
}

SRouteManagerInput RouteManager::pendingInput() {
  // A copy is taken under the mutex, so the caller never reads the pending input while it is being
  // changed.
  std::lock_guard guard(mutex_);
  return pendingInput_;
}

std::string RouteManager::routeServerUrl() {
  // The server texts are copied under the mutex because setServerTexts replaces them under the
  // same lock.
  std::lock_guard guard(mutex_);
  return routeServerUrl_;
}

std::string RouteManager::routerServiceName() {
  std::lock_guard guard(mutex_);
  return routeServerName_;
}

std::string RouteManager::routerVersion() {
  std::lock_guard guard(mutex_);
  return routeServerVersion_;
}
