/*
 * Switches the drawing of computed routes on or off on the renderer's route layer. Any non-zero
 * value allows it, and nothing happens before the engine has a renderer.
 */
#include "shared/vxcc/interface/navigation/VXRouteInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/render/MapRenderer.h"

void VX_AllowRouteRendering(int allow) {
  vxApiLog("VX_AllowRouteRendering %d", allow);
  if (MapRenderer* renderer = initializedRenderer()) {
    renderer->routeLayer().setRouteRenderingAllowed(allow != 0);
  }
}
