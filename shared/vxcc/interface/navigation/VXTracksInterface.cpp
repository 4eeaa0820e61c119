/*
 * Track commands on the renderer's tracks layer. Clearing drops every drawn track and raises a
 * redraw, and it needs an initialised engine.
 */
#include "shared/vxcc/interface/navigation/VXTracksInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/render/MapRenderer.h"

void VX_ClearTracks() {
  vxApiLog("VX_ClearTracks");
  MapRenderer* renderer = initializedRenderer();
  if (renderer == nullptr) {
    return;
  }
  // The redraw is raised only after a clear; without a renderer nothing happens.
  renderer->tracksLayer().clear();
  VXEngineState::instance().raiseRedraw();
}

bool VX_CreateRouteFromGpsPoints(const std::vector<VXTracksPoint>& /*points*/, int /*routeMode*/,
                                 int /*routeOutputFlags*/, int /*render*/) {
  vxApiLog("VX_CreateRouteFromGpsPoints");
  return false;
}
