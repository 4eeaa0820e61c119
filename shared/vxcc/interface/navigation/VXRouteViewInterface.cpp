/*
 * Commands that control how routes appear on the map: picking the current route, pedestrian
 * drawing, clearing and fitting the view. Each goes through the route manager, the renderer's
 * route layer or both. Most raise a redraw when something changed.
 */
#include "shared/vxcc/interface/navigation/VXRouteViewInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/state/VXEngineState.h"

int VX_SetCurrentRouteByUniqueId(int uniqueId) {
  vxApiLog("VX_SetCurrentRouteByUniqueId %d", uniqueId);
  RouteManager* manager = presentRouteManager();
  if (manager == nullptr) {
    return 0;
  }
  // The manager's result is not checked, so any id returns 1 once a manager exists.
  manager->makeRouteCurrent(uniqueId);
  invalidateDrawnRoutes();
  VXEngineState::instance().raiseRedraw();
  return 1;
}

int VX_PedestrianRouteByUniqueId(int uniqueId, int isPedestrian) {
  vxApiLog("VX_PedestrianRouteByUniqueId %d %d", uniqueId, isPedestrian);
  MapRenderer* renderer = initializedRenderer();
  // A renderer is enough here; the route manager is not consulted.
  if (renderer == nullptr ||
      !renderer->routeLayer().setPedestrianRoute(uniqueId, isPedestrian != 0)) {
    return 0;
  }
  VXEngineState::instance().raiseRedraw();
  return 1;
}

void VX_ClearRoutes(int onlyAlternatives) {
  vxApiLog("VX_ClearRoutes %d", onlyAlternatives);
  if (RouteManager* manager = presentRouteManager()) {
    // The manager gets the raw value, but the route layer clears only the alternatives for exactly
    // 1, so 2, say, clears every drawn route.
    manager->cancelComputation(onlyAlternatives);
  }
  if (MapRenderer* renderer = initializedRenderer()) {
    renderer->routeLayer().clearRoutes(onlyAlternatives == 1);
  }
  // A redraw is raised even when neither a manager nor a renderer exists.
  VXEngineState::instance().raiseRedraw();
}

void VX_ZoomToRoute(float fitX, float fitY, int top, int bottom, int left, int right) {
  vxApiLog("VX_ZoomToRoute %f %f %d %d %d %d", fitX, fitY, top, bottom, left, right);
  MapRenderer* renderer = initializedRenderer();
  if (presentRouteManager() == nullptr || renderer == nullptr) {
    return;
  }
  // Fitting is switched on before zooming and stays on after this call.
  renderer->setFitBoundsEnabled(true);
  renderer->zoomToRoute(fitX, fitY, top, bottom, left, right);
}
