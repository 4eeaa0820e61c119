/*
 * Runs the routing thread's loop. Each pass, under mutex_, merges the flags that commands posted,
 * applies clears, map updates and reachable-area cancels, takes the single pending command and
 * dispatches it. The handlers drop mutex_ around long work and take it again before returning, so
 * each pass ends with the lock held. A computation latch lets another thread hold the routing
 * thread just after it has taken a command and released mutex_. A reachable area reuses the last
 * result for an identical request. When an onboard computation lacked tiles, a tile-retry command
 * downloads them and posts the request again once.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/router/manager/IRouteReceiver.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/solver/RoutePenalties.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// The tile downloader's requester bits of routing.
constexpr uint8_t kRoutingComponent = 4;
// A reachable area's tile retry asks with priorities down to this floor.
constexpr int32_t kRetryPriorityFloor = 10;
// Drawing a reachable area from the route server needs the road tiles of its box up to this
// level, and for an energy range the terrain tiles of level 1.
constexpr int32_t kRoadTreeLevels = 5;
// A request with this unit also lists the terrain tiles of its box when the area is prepared for
// drawing.
constexpr int32_t kEnergyUnit = 2;
constexpr int32_t kAreaTerrainLevel = 1;
// Only for this profile does sameAreaRequest also compare the energy weights.
constexpr int32_t kEnergyProfile = 4;

bool httpOnline() {
  return tessara::HTTP::HttpManager::getInstance().isOnline();
}

void notifyAllRoutesCompleted() {
  VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kAllRoutesCompletedSlot);
}

// Whether a reachable-area request asks for the same area as the last one: same start,
// profile, range, unit, round trip, non-reachable part, avoided roads, slopes and, for
// energy, weights.
bool sameAreaRequest(const SRouteSolverInput& request, const SRouteSolverInput& last) {
  // False unless both inputs are reachable-area requests.
  const SRouteProfile& a = request.routeProfile;
  const SRouteProfile& b = last.routeProfile;
  return request.reachRequest && last.reachRequest && request.startMercator == last.startMercator &&
         a.profile == b.profile && a.option == b.option && request.range == last.range &&
         request.roundTrip == last.roundTrip && request.unit == last.unit &&
         request.nonReachable == last.nonReachable && a.avoidTollRoads == b.avoidTollRoads &&
         a.avoidHighways == b.avoidHighways && a.avoidFerryLines == b.avoidFerryLines &&
         a.useSlopes == b.useSlopes &&
         (a.profile != kEnergyProfile || request.energyWeights == last.energyWeights);
}

bool hasMissingTiles(const CRouterOutput& output) {
  return !output.missingTiles.empty() || !output.missingElevationTiles.empty();
}

// The routing map's traffic switch, read and written under the observer's own mutex.
bool trafficObserverActive(const std::shared_ptr<CRoutingMap>& map) {
  // A missing map counts as inactive, and setTrafficObserverActive then does nothing.
  if (map == nullptr) {
    return false;
  }
  std::lock_guard guard(map->observerMutex());
  return map->active();
}

void setTrafficObserverActive(const std::shared_ptr<CRoutingMap>& map, bool active) {
  if (map == nullptr) {
    return;
  }
  std::lock_guard guard(map->observerMutex());
  map->setActive(active);
}

}  // namespace

// mutex_ stays locked across the loop except where a handler unlocks it, so shuttingDown_ is
// always read under it. retryOutput starts at emptyRoute_ rather than null.
void RouteManager::runRoutingThread() {
  std::unique_lock lock(mutex_);
  RoutingThreadState state;
  state.workInput.reset();
  state.retryInput.reset();
  state.retryOutput = emptyRoute_;
  while (!shuttingDown_) {
    runPass(lock, state);
  }
}

// Called with mutex_ held. When the posted bits include taken-over ones, they replace the running
// taken-over bits. Modifying actions set kModifiesRoute, and alternatives then clear it, so
// alternatives win when both are posted. pendingFlags_ is cleared so each posting is merged once.
void RouteManager::mergePostedFlags() {
  const uint32_t posted = pendingFlags_;
  if (posted == 0) {
    return;
  }
  uint32_t running = runningFlags_ & ~ManagerFlags::kTakenOver;
  if ((posted & ManagerFlags::kTakenOver) != 0) {
    if ((posted & ManagerFlags::kModifyingActions) != 0) {
      running |= ManagerFlags::kModifiesRoute;
    }
    if ((posted & ManagerFlags::kAlternatives) != 0) {
      running &= ~ManagerFlags::kModifiesRoute;
    }
    running |= posted & ManagerFlags::kTakenOver;
  } else {
    // A command that posts only bits outside the taken-over ones (a server-like request)
    // ends the running actions; what is shown and followed stays, so that the shown route
    // can still be changed.
    running = runningFlags_ & ManagerFlags::kKeptStates;
  }
  runningFlags_ = running;
  pendingFlags_ = 0;
}

void RouteManager::cancelDriveHull() {
  exposedDriveHull_.reset();
  if (lastDriveHull_ != nullptr) {
    lastDriveHull_->setStatus(eCOMPUTATION_CANCELED);
  }
  runningFlags_ &= ~(ManagerFlags::kDriveHullExposed | ManagerFlags::kDriveHullCancel);
}

void RouteManager::freeSolverAfterMapChange() {
  if (freeMemory()) {
    solver_.unloadRoutingMap();
  }
}

void RouteManager::releaseRoutingDownloads() {
  if (mapAccess_ != nullptr) {
    mapAccess_->releaseDownloads(kRoutingComponent);
  }
}

void RouteManager::runPass(std::unique_lock<std::mutex>& lock, RoutingThreadState& state) {
  state.releaseNeeded = false;
  mergePostedFlags();

  // A command that modifies the current route computes the main route only.
  if (pendingKind_ != CommandKind::kNone && (runningFlags_ & ManagerFlags::kModifiesRoute) != 0 &&
      (runningFlags_ & ManagerFlags::kNewComputation) == 0) {
    // The alternatives are cut to a single route of kind 0.
    pendingInput_.alternatives.kind = 0;
    pendingInput_.alternatives.count = 1;
  }

  // A map-update flag while the map update itself is not the pending command drops the routes, the
  // route cache and the reachable area, and drops any pending modifying command.
  if ((runningFlags_ & ManagerFlags::kMapUpdate) != 0 && pendingKind_ != CommandKind::kMapUpdate) {
    if ((runningFlags_ & ManagerFlags::kModifyingActions) != 0) {
      pendingKind_ = CommandKind::kNone;
    }
    bool relaunch = false;
    resetRoutes(relaunch);
    routeCache_.clear();
    cancelDriveHull();
    if (pendingKind_ == CommandKind::kDriveHullCancel) {
      pendingKind_ = CommandKind::kNone;
    }
    fitViewToRoute(currentRoute_);
    freeSolverAfterMapChange();
    state.releaseNeeded = true;
  }

  state.relaunchCorridor = false;
  // A pending cancel is left to its own case below, which does the reset itself.
  if (pendingKind_ != CommandKind::kCancel &&
      (runningFlags_ & (ManagerFlags::kClearRoutes | ManagerFlags::kClearAlternatives)) != 0) {
    if ((runningFlags_ & ManagerFlags::kClearRoutes) != 0 &&
        (runningFlags_ & ManagerFlags::kModifyingActions) != 0) {
      pendingKind_ = CommandKind::kNone;
    }
    resetRoutes(state.relaunchCorridor);
    fitViewToRoute(currentRoute_);
    state.releaseNeeded = true;
  }

  if (pendingKind_ != CommandKind::kDriveHullCancel &&
      (runningFlags_ & ManagerFlags::kDriveHullCancel) != 0) {
    cancelDriveHull();
  }

  const int kind = pendingKind_;
  pendingKind_ = CommandKind::kNone;
  if (kind != CommandKind::kNone) {
    // Armed at the take, under the mutex the commands clear it under: a command posted from
    // here on stops what was taken.
    solver_.keepRunning.store(true);
  }
  // The retry input survives only into a tile-retry pass.
  if (kind != CommandKind::kTileRetry) {
    state.retryInput.reset();
  }

  if (state.releaseNeeded) {
    // The current route is copied before unlocking, so the corridor is asked for the route as it
    // was at the reset.
    const std::shared_ptr<CRoute> current = currentRoute_;
    lock.unlock();
    releaseRoutingDownloads();
    if (state.relaunchCorridor) {
      downloadRouteCorridor(current);
    }
    lock.lock();
  }

  switch (kind) {
    case CommandKind::kNone:
      engineLog(EngineLogModule::Router, "Routing thread idle");
      // Any notify_all on wakeUp_, including a tile arrival, ends this wait, and the next pass
      // reads the pending state again.
      wakeUp_.wait(lock);
      break;
    case CommandKind::kTileRetry:
      retryAfterTiles(lock, state);
      break;
    case CommandKind::kServerLike:
      answerServerRequest(lock);
      break;
    case CommandKind::kRoute:
    case CommandKind::kTrackRoute:
      computeRoutes(lock, state, kind);
      break;
    case CommandKind::kCachedRoute:
      loadRouteFromCache(lock);
      break;
    case CommandKind::kDriveHull:
      computeDriveHull(lock, state);
      break;
    case CommandKind::kCancel: {
      resetRoutes(state.relaunchCorridor);
      const std::shared_ptr<CRoute> current = currentRoute_;
      lock.unlock();
      releaseRoutingDownloads();
      if (state.relaunchCorridor) {
        downloadRouteCorridor(current);
      }
      lock.lock();
      fitViewToRoute(currentRoute_);
      break;
    }
    case CommandKind::kDriveHullCancel:
      cancelDriveHull();
      break;
    case CommandKind::kMapUpdate: {
      bool relaunch = false;
      resetRoutes(relaunch);
      routeCache_.clear();
      lock.unlock();
      releaseRoutingDownloads();
      lock.lock();
      cancelDriveHull();
      fitViewToRoute(currentRoute_);
      freeSolverAfterMapChange();
      break;
    }
    default:
      break;
  }

  // The work input lives only for the pass that took it.
  state.workInput.reset();
}

void RouteManager::retryAfterTiles(std::unique_lock<std::mutex>& lock, RoutingThreadState& state) {
  const std::shared_ptr<CRouterOutput> output = state.retryOutput;
  computing_ = true;
  lock.unlock();
  holdAtComputationLatch();

  // -1 means no retry was attempted. 0 means the waits ended with the tiles present, or that
  // nothing needed asking for. Terrain tiles are asked for only after the road tiles succeeded.
  int32_t result = -1;
  if (output != nullptr && hasMissingTiles(*output) && httpOnline()) {
    result = 0;
    if (downloadTiles(output->missingTiles, TileKind::kRoad, kRetryPriorityFloor)) {
      result = waitForTilesDownload(output->missingTiles, TileKind::kRoad, true);
    }
    if (result == 0 &&
        downloadTiles(output->missingElevationTiles, TileKind::kTerrain, kRetryPriorityFloor)) {
      result = waitForTilesDownload(output->missingElevationTiles, TileKind::kTerrain, true);
    }
  }

  lock.lock();
  computing_ = false;
  // A newer command, a cancel or a failed wait: the area is not computed again.
  if (result == 0 && output->source == CRouterOutput::kSourceOnboard &&
      pendingInput_.uniqueId == state.retryInput.uniqueId && solver_.keepRunning.load() &&
      pendingKind_ == CommandKind::kNone && state.retryKind != CommandKind::kServerLike) {
    pendingInput_ = state.retryInput;
    pendingKind_ = state.retryKind;
    state.repeatedRequest = state.retryInput.uniqueId;
  }
}

void RouteManager::computeRoutes(std::unique_lock<std::mutex>& lock, RoutingThreadState& state,
                                 int kind) {
  SRouteManagerInput& work = state.workInput;
  work = pendingInput_;
  if (kind == CommandKind::kTrackRoute) {
    // A later rerouting along the same track starts from this input again.
    pendingInput_.referenceRoute.reset();
  } else {
    pendingInput_.reset();
  }
  // Any earlier server answer is dropped before a new computation.
  serverAnswerRoot_ = Json::Value();

  computing_ = true;
  // A new computation drops the routing downloads an earlier one still had queued.
  if ((runningFlags_ & ManagerFlags::kNewComputation) != 0) {
    releaseRoutingDownloads();
  }
  const std::string folder =
      (work.computeFlags & kComputeFullTiles) != 0 ? routeTempFolder_ : std::string();
  computedRoute_ = std::make_shared<CRoute>(generateRouteUniqueId(), folder);
  routes_.clear();
  // At least one slot is reserved, even for a count of zero or below.
  routes_.reserve(static_cast<std::size_t>(std::max(work.alternatives.count, 1)));
  routes_.push_back(computedRoute_);

  if ((runningFlags_ & ManagerFlags::kNewComputation) != 0) {
    // A single route, or no kind of alternative, makes the computation one that modifies the
    // route.
    if (work.alternatives.count == 1 || work.alternatives.kind == 0) {
      runningFlags_ |= ManagerFlags::kModifiesRoute;
    }
    state.reroutingNotifiable = true;
  }
  routeState_ = kRouteStateComputing;
  runningFlags_ |= ManagerFlags::kNotExposedYet;
  // The modifying actions are captured while mutex_ is still held; the flags are cleared later by
  // publishComputation.
  const uint32_t modifications = runningFlags_ & ManagerFlags::kModifyingActions;
  applyRoutePenalties(work, mapAccess_);
  // The computation goes into a handle of its own: a route published meanwhile replaces
  // computedRoute_, never the route computed here.
  std::shared_ptr<CRoute> computed = computedRoute_;
  lock.unlock();
  holdAtComputationLatch();

  // A rerouting after a traffic change first re-times the route it replaces: when that
  // still works, the new route only tells the matcher how much time the change costs.
  const std::shared_ptr<CRoutingMap> routingMap = solver_.routingMap;
  // The traffic switch is saved here and restored at the end, whatever the re-timing below did to
  // it.
  const bool trafficSwitch = trafficObserverActive(routingMap);
  state.trafficCheckPassed = false;
  if (work.continueWord == ContinueWord::kTrafficRerouting) {
    if (work.referenceRoute != nullptr && work.referenceRoute->signalSuppressed) {
      setTrafficObserverActive(routingMap, false);
      // The check passes only when the reference route can be re-timed successfully.
      state.trafficCheckPassed = solver_.updateRouteTimes(work.referenceRoute) == eSUCCESS;
    }
    lock.lock();
    if (state.trafficCheckPassed) {
      // Computation flags of 0 mean the new route only has to carry the traffic cost. A failed
      // check turns the request into a normal recomputation without a reference.
      work.computeFlags = 0;
    } else {
      work.continueWord = ContinueWord::kTrafficRecomputed;
      work.referenceRoute.reset();
    }
    lock.unlock();
  }

  if ((work.computeFlags & kComputeFullTiles) != 0) {
    const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
    advisor->simplifiedDestination.store(kind == CommandKind::kTrackRoute ||
                                         work.requestSwitches[2]);
  }

  // A rerouting notice is sent only for modifying commands that traffic did not cause, and only
  // when the state allows it, as set by a new computation or by the previous pass.
  if (modifications != 0 && work.continueWord != ContinueWord::kTrafficRerouting &&
      work.continueWord != ContinueWord::kTrafficRecomputed && state.reroutingNotifiable) {
    engineLog(EngineLogModule::Router, "Notify rerouting");
    VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kReroutingSlot);
  }

  logCalculationInfo(work);
  if (kind == CommandKind::kTrackRoute) {
    computeRouteOnTrack(work, computed, routes_);
  } else {
    // A connection mode outside 0, 1 and 2 falls back to the hybrid computation.
    switch (work.connectionMode) {
      case 1:
        finishOnboardComputation(work, computed, routes_, false);
        break;
      case 0:
        computeOnline(work, computed, routes_);
        break;
      case 2:
        computeHybrid(work, computed, routes_);
        break;
      default:
        engineLogError(EngineLogModule::Router,
                       "Routing system (on/off board) has invalid value; defaulting to hybrid");
        computeHybrid(work, computed, routes_);
        break;
    }
    engineLog(EngineLogModule::Router,
              "Computation ended, route status= %s , length=%f  meters, time=%f seconds",
              computed->status == eSUCCESS ? "ok" : "error",
              static_cast<double>(computed->routeLength),
              static_cast<double>(computed->duration));
  }

  const std::shared_ptr<CRoute> route = computed;
  // Called with mutex_ released, because publishComputation locks it itself.
  publishComputation(route, work, state.trafficCheckPassed, kind == CommandKind::kTrackRoute);

  setTrafficObserverActive(routingMap, trafficSwitch);
  lock.lock();
  // The next pass may notify rerouting only when this route suppressed its signal or modified
  // nothing.
  state.reroutingNotifiable = route->signalSuppressed || modifications == 0;
}

// Takes mutex_ itself, so callers must not hold it.
void RouteManager::publishComputation(const std::shared_ptr<CRoute>& route,
                                      const SRouteManagerInput& input, bool trafficCheckPassed,
                                      bool alongTrack) {
  {
    std::lock_guard guard(mutex_);
    computing_ = false;
    if (route->status != eSUCCESS) {
      int32_t state = kRouteStateFailed;
      // A clear command arrived meanwhile: the failure is the cancel's.
      if (!solver_.keepRunning.load() && (pendingFlags_ & ManagerFlags::kClearRoutes) != 0) {
        route->setStatus(eCOMPUTATION_CANCELED);
        state = kRouteStateCancelled;
      }
      routeState_ = state;
      if (route == currentRoute_) {
        runningFlags_ &= ~ManagerFlags::kRouteExposed;
      }
    }
    // The action bits are cleared on success and on failure alike.
    runningFlags_ &= ~ManagerFlags::kActionMask;
  }
  engineLog(EngineLogModule::Router, "%s Success/fail logged later.",
            alongTrack ? "Imposed route creation concluded!" : "Routing concluded!");

  if (trafficCheckPassed) {
    route->signalSuppressed = true;
    const std::shared_ptr<CRoute>& reference = input.referenceRoute;
    if (route->status == eSUCCESS && reference != nullptr) {
      int32_t remaining = 0;
      // When the remaining time cannot be interpolated from the position, the reference's whole
      // duration is used as the old time.
      float oldTime = reference->duration;
      {
        std::shared_lock readLock(reference->lock);
        if (solver_.interpolateItemTotal(reference.get(), input.positionX, input.positionY,
                                         input.referenceItemIndex, remaining) == eSUCCESS) {
          oldTime = static_cast<float>(remaining);
        }
      }
      if (matcher_ != nullptr) {
        matcher_->onRouteTrafficUpdate(oldTime, route->duration);
      }
    }
  }

  if (!route->signalSuppressed) {
    signalRoute(route);
    onRouteFinished(route);
  }
  std::shared_ptr<CRoute> current;
  {
    std::lock_guard guard(mutex_);
    current = currentRoute_;
  }
  if (current != nullptr && !current->signalSuppressed) {
    onRouteFinished(current);
  }
  // A suppressed route that traffic did not cause still ends with the all-routes-completed notice.
  if (input.continueWord != ContinueWord::kTrafficRerouting && route->signalSuppressed) {
    notifyAllRoutesCompleted();
  }
}

// Nothing is published once shutdown has begun.
void RouteManager::publishRoute(const std::shared_ptr<CRoute>& route,
                                const SRouteManagerInput& input) {
  {
    std::lock_guard guard(mutex_);
    if (shuttingDown_) {
      return;
    }
    computedRoute_ = route;
    routes_.assign(1, route);
  }
  publishComputation(route, input, false, false);
}

void RouteManager::loadRouteFromCache(std::unique_lock<std::mutex>& lock) {
  computing_ = true;
  computedRoute_.reset();
  routes_.clear();
  const auto cached = routeCache_.find(cachedRouteId_);
  if (cached != routeCache_.end()) {
    // A cache hit reuses the cached route object itself and clears its suppression, so signalRoute
    // below reports it.
    computedRoute_ = cached->second;
    computedRoute_->signalSuppressed = false;
    engineLog(EngineLogModule::Router, "Load route from cache: succeeded");
  } else {
    // The placeholder only carries the failure: it gets no folder, whose removal with it
    // would take the folder of a live route with the same id.
    computedRoute_ = std::make_shared<CRoute>(cachedRouteId_, std::string());
    computedRoute_->setStatus(eCOMPUTATION_ERROR);
    engineLog(EngineLogModule::Router, "Load route from cache: failed");
  }
  computedRoute_->input.continueWord = ContinueWord::kNone;
  routes_.push_back(computedRoute_);
  // The id is consumed, so a second load without a new id misses the cache.
  cachedRouteId_ = -1;
  const std::shared_ptr<CRoute> route = computedRoute_;
  lock.unlock();
  holdAtComputationLatch();

  signalRoute(route);
  if (route->signalSuppressed) {
    notifyAllRoutesCompleted();
  }

  lock.lock();
  computing_ = false;
  runningFlags_ &= ~ManagerFlags::kActionMask;
}

void RouteManager::computeDriveHull(std::unique_lock<std::mutex>& lock, RoutingThreadState& state) {
  computing_ = true;
  SRouteManagerInput& work = state.workInput;
  work = pendingInput_;
  // A copy of the input is kept for a possible tile retry.
  state.retryInput = work;
  pendingInput_.reset();
  // A request that a tile retry reposted is marked as a repeat and cannot queue another retry.
  const bool repeat = state.repeatedRequest == work.uniqueId;
  state.repeatedRequest.reset();

  bool computedOnboard = false;
  bool onboardFoundMissingTiles = false;
  const std::shared_ptr<CDriveHull> last = lastDriveHull_;
  // The last area is reused for an identical request only when it lacked no tiles; a failed status
  // on it is turned back into success.
  if (last != nullptr && sameAreaRequest(work, last->input) && !hasMissingTiles(*last)) {
    lock.unlock();
    holdAtComputationLatch();
    if (last->status != eSUCCESS) {
      last->setStatus(eSUCCESS);
      engineLog(EngineLogModule::Router, "DriveHull reused!");
    } else {
      engineLog(EngineLogModule::Router, "Requested DriveHull already calculated and exposed!");
    }
  } else {
    auto area = std::make_shared<CDriveHull>(generateRouteUniqueId());
    // The new area is exposed before the work starts, so exposedDriveHull() returns it while it is
    // being computed.
    exposedDriveHull_ = area;
    lock.unlock();
    holdAtComputationLatch();
    switch (work.connectionMode) {
      case 0:
        computeDriveHullOnline(work, area);
        break;
      case 1:
        computeDriveHullOnboard(work, area);
        break;
      default: {
        if (work.connectionMode != 2) {
          engineLogError(EngineLogModule::Router,
                         "Routing system (on/off board) has invalid value; defaulting to hybrid");
        }
        const RouteStatus code = computeDriveHullOnboard(work, area);
        computedOnboard = true;
        onboardFoundMissingTiles = hasMissingTiles(*area);
        // In hybrid mode an online computation follows when the onboard result lacked tiles or
        // failed. It replaces the onboard area only when it succeeds.
        if (onboardFoundMissingTiles || code != eSUCCESS) {
          auto online = std::make_shared<CDriveHull>(generateRouteUniqueId());
          if (computeDriveHullOnline(work, online) == kApiCodeSuccess) {
            area = online;
          }
        }
        break;
      }
    }
    engineLog(EngineLogModule::Router, "DriveHull Computation ended, status= %s",
              area->status == eSUCCESS ? "ok" : "error");
    lock.lock();
    exposedDriveHull_ = area;
    lock.unlock();
  }

  lock.lock();
  computing_ = false;
  runningFlags_ &= ~ManagerFlags::kDriveHull;
  // A cancel posted during the work wins over the result.
  if ((runningFlags_ & ManagerFlags::kDriveHullCancel) != 0) {
    cancelDriveHull();
    engineLog(EngineLogModule::Router, "DriveHull: canceled!");
  } else if (exposedDriveHull_ == nullptr || exposedDriveHull_->status != eSUCCESS) {
    runningFlags_ &= ~(ManagerFlags::kDriveHull | ManagerFlags::kDriveHullExposed);
    if (lastDriveHull_ != nullptr) {
      lastDriveHull_->setStatus(eCOMPUTATION_CANCELED);
    }
    engineLog(EngineLogModule::Router, "DriveHull: failed!");
  } else {
    runningFlags_ |= ManagerFlags::kDriveHullExposed;
    lastDriveHull_ = exposedDriveHull_;
    engineLog(EngineLogModule::Router, "DriveHull: successful!");
  }
  const std::shared_ptr<CDriveHull> result = lastDriveHull_;
  lock.unlock();

  // The callback gets a zero box when there is no successful area.
  std::array<int32_t, 4> box{0, 0, 0, 0};
  if (result != nullptr && result->status == eSUCCESS) {
    result->getBoundingBox(box);
  }
  VXCallbackRegistry::instance().invoke<VXDriveHullCompleteCallback>(kDriveHullCompleteSlot,
                                                                     box.data());

  // When a server area replaced an onboard one that lacked tiles, the local tiles of its box are
  // listed as missing for drawing.
  if (computedOnboard && onboardFoundMissingTiles && result != nullptr &&
      result->status == eSUCCESS && result->source == CRouterOutput::kSourceServer) {
    listTilesForDrawing(*result, work.unit == kEnergyUnit);
  }
  VXRedrawFlags::instance().raise();

  lock.lock();
  // A tile retry is queued only for a successful area that lacks tiles, when no other command is
  // pending, the input is unchanged and the request is not already a repeat.
  if (lastDriveHull_ != nullptr && hasMissingTiles(*lastDriveHull_) &&
      lastDriveHull_->status == eSUCCESS && pendingKind_ == CommandKind::kNone &&
      pendingInput_.uniqueId == work.uniqueId && !repeat) {
    pendingKind_ = CommandKind::kTileRetry;
    state.retryOutput = lastDriveHull_;
    state.retryKind = CommandKind::kDriveHull;
  }
}

// Replaces the area's missing-road set with the road tiles of its box that are not on the device.
// The terrain set is replaced only when terrain is asked for and an elevation manager exists.
void RouteManager::listTilesForDrawing(CDriveHull& area, bool withTerrain) {
  if (mapAccess_ == nullptr) {
    return;
  }
  std::array<int32_t, 4> box{};
  area.getBoundingBox(box);
  std::vector<uint32_t> roadTiles;
  mapAccess_->getRoadsTree(0).queryMode1(TileBox{box[0], box[1], box[2], box[3]}, kRoadTreeLevels,
                                         roadTiles);
  std::unordered_set<int32_t> missingRoads;
  collectMissingTiles(roadTiles, TileKind::kRoad, missingRoads);
  area.missingTiles = std::move(missingRoads);
  if (withTerrain && elevationManager_ != nullptr) {
    std::vector<uint32_t> terrainTiles;
    elevationManager_->listTilesInBox(box[0], box[1], box[2], box[3], kAreaTerrainLevel,
                                      kAreaTerrainLevel, terrainTiles);
    std::unordered_set<int32_t> missingTerrain;
    collectMissingTiles(terrainTiles, TileKind::kTerrain, missingTerrain);
    area.missingElevationTiles = std::move(missingTerrain);
  }
}

void RouteManager::fitViewToRoute(const std::shared_ptr<CRoute>& route) {
  // With request switch 3 off there is not even a redraw. A null route only raises a redraw.
  if (route != nullptr && !route->input.requestSwitches[3]) {
    return;
  }
  if (route != nullptr && isUsable(route)) {
    showRouteBox(*route);
  }
  VXRedrawFlags::instance().raise();
}

// Arming makes the next holdAtComputationLatch block. The handlers call it after taking a command
// and releasing mutex_.
void RouteManager::armComputationLatch() {
  std::lock_guard guard(latchMutex_);
  latchArmed_ = true;
}

bool RouteManager::waitAtComputationLatch(std::chrono::milliseconds timeout) {
  std::unique_lock guard(latchMutex_);
  // Returns true once the routing thread is held at the latch, and false when the timeout passes
  // first.
  return latchChanged_.wait_for(guard, timeout, [this] { return latchHolding_; });
}

void RouteManager::releaseComputationLatch() {
  std::lock_guard guard(latchMutex_);
  latchArmed_ = false;
  // Disarming and notifying lets a held routing thread go on.
  latchChanged_.notify_all();
}

void RouteManager::holdAtComputationLatch() {
  std::unique_lock guard(latchMutex_);
  if (!latchArmed_) {
    return;
  }
  latchHolding_ = true;
  latchChanged_.notify_all();
  // The thread waits with only latchMutex_ held, since mutex_ was released before the call.
  latchChanged_.wait(guard, [this] { return !latchArmed_; });
  latchHolding_ = false;
}

std::shared_ptr<CDriveHull> RouteManager::exposedDriveHull() {
  std::lock_guard guard(mutex_);
  return exposedDriveHull_;
}
