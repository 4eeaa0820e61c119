/*
 * Wrappers over the route manager's cache of routes. Each one logs its call, looks up the route
 * manager whether or not the engine is initialised, and forwards the id. Without a manager the
 * void calls do nothing.
 */
#include "shared/vxcc/interface/navigation/VXRouteCacheInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/router/manager/RouteManager.h"

int VX_CacheRoute(int uniqueId) {
  vxApiLog("VX_CacheRoute %d", uniqueId);
  RouteManager* manager = presentRouteManager();
  // Without a manager the answer is kAnswerShuttingDown; otherwise it is the manager's own code.
  return manager != nullptr ? manager->cacheRoute(uniqueId) : RouteManager::kAnswerShuttingDown;
}

void VX_UnCacheRoute(int uniqueId) {
  vxApiLog("VX_UnCacheRoute %d", uniqueId);
  if (RouteManager* manager = presentRouteManager()) {
    manager->unCacheRoute(uniqueId);
  }
}

void VX_UnCacheAllRoutes() {
  vxApiLog("VX_UnCacheAllRoutes");
  if (RouteManager* manager = presentRouteManager()) {
    manager->unCacheAllRoutes();
  }
}

void VX_LoadCachedRoute(int uniqueId) {
  vxApiLog("VX_LoadCachedRoute %d", uniqueId);
  if (RouteManager* manager = presentRouteManager()) {
    manager->loadCachedRoute(uniqueId);
  }
}
