#include "shared/vxcc/router/manager/RouteManager.h"

#include <utility>

#include "shared/vxcc/base/log/EngineLog.h"

RouteManager* RouteManager::createInstance(MapAccess* mapAccess, const std::string& routeServerUrl,
                                           const std::string& startParameters,
                                           const std::string& routeTempFolder,
                                           const VxRouterInitParameters& routerParameters) {
  return new RouteManager(mapAccess, routeServerUrl, startParameters, routeTempFolder,
                          routerParameters);
}

RouteManager::RouteManager(MapAccess* mapAccess, std::string routeServerUrl,
                           std::string startParameters, std::string routeTempFolder,
                           const VxRouterInitParameters& routerParameters)
    : mapAccess_(mapAccess),
      startParameters_(std::move(startParameters)),
      routeTempFolder_(std::move(routeTempFolder)),
      routerParameters_(routerParameters),
      routeServerUrl_(std::move(routeServerUrl)) {
  if (!routingThread_.start()) {
    engineLog(EngineLogModule::Router, "Error: cannot create routing thread!!!");
  }
}

RouteManager::~RouteManager() {
  shutdown();
}

void RouteManager::shutdown() {
  {
    std::lock_guard guard(mutex_);
    if (shuttingDown_) {
      return;
    }
    shuttingDown_ = true;
    solverKeepRunning_.store(false);
    pendingKind_ = 0;
    wakeUp_.notify_all();
  }
  releaseComputationLatch();
  routingThread_.join();
}

void RouteManager::setOnline(bool online) {
  if (online) {
    return;
  }
  std::lock_guard guard(mutex_);
  if (waitingForTiles_) {
    wakeUp_.notify_all();
  }
}

void RouteManager::setMatcher(MapMatcher* matcher) {
  std::lock_guard guard(mutex_);
  matcher_ = matcher;
}

void RouteManager::setViewState(VXViewState* viewState) {
  std::lock_guard guard(mutex_);
  viewState_ = viewState;
}

void RouteManager::setServerTexts(const std::string& routeServerUrl, const std::string& serviceName,
                                  const std::string& serviceVersion) {
  std::lock_guard guard(mutex_);
  routeServerUrl_ = routeServerUrl;
  routerServiceName_ = serviceName;
  routerVersion_ = serviceVersion;
}

void RouteManager::cancelForMapUpdate() {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  routeState_ = kRouteStateCancelledForMapUpdate;
  if (computing_) {
    engineLog(EngineLogModule::Router, "Cancel the route calculation due to map-update");
    solverKeepRunning_.store(false);
    cancelRequested_ = true;
  }
  pendingFlags_ |= kPendingMapUpdateFlag;
  pendingKind_ = kCommandMapUpdate;
  wakeUp_.notify_all();
}

void RouteManager::startDriveHullComputation(const SRouteManagerInput& request) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  engineLog(EngineLogModule::Router, "Start new DriveHull computation. Routing mode is %d",
            request.connectionMode);
  pendingFlags_ |= kPendingDriveHullFlag;
  pendingKind_ = kCommandDriveHull;
  if (&request != &pendingInput_) {
    const int32_t previousId = pendingInput_.uniqueId;
    const bool autoId = pendingInput_.autoUniqueId;
    pendingInput_ = request;
    pendingInput_.uniqueId = autoId ? previousId + 1 : request.uniqueId;
    pendingInput_.autoUniqueId = autoId;
  }
  pendingInput_.referenceRoute.reset();
  if (!computing_) {
    wakeUp_.notify_all();
  } else if ((runningFlags_ & kPendingDriveHullFlag) == 0) {
    solverKeepRunning_.store(false);
    wakeUp_.notify_all();
  } else {
    engineLog(EngineLogModule::Router,
              "DriveHull not started because a DriveHull computation is already in progress.");
  }
}

SRouteManagerInput RouteManager::pendingInput() {
  std::lock_guard guard(mutex_);
  return pendingInput_;
}

bool RouteManager::isShuttingDown() {
  std::lock_guard guard(mutex_);
  return shuttingDown_;
}

int RouteManager::routeState() {
  std::lock_guard guard(mutex_);
  return routeState_;
}

int RouteManager::pendingKind() {
  std::lock_guard guard(mutex_);
  return pendingKind_;
}

uint32_t RouteManager::pendingFlags() {
  std::lock_guard guard(mutex_);
  return pendingFlags_;
}

std::string RouteManager::routeServerUrl() {
  std::lock_guard guard(mutex_);
  return routeServerUrl_;
}

std::string RouteManager::routerServiceName() {
  std::lock_guard guard(mutex_);
  return routerServiceName_;
}

std::string RouteManager::routerVersion() {
  std::lock_guard guard(mutex_);
  return routerVersion_;
}
