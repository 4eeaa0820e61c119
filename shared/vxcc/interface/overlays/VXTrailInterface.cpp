/*
 * Forwards the walked-trail settings of the flat interface to the renderer's pedestrian trail.
 * Each call first writes its API line. It then asks liveTrail for the trail and stops there while
 * the engine is not initialised or has no renderer.
 */
#include "shared/vxcc/interface/overlays/VXTrailInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// Null until the engine is initialised and holds a renderer; otherwise the renderer's own trail
// object, which every setter below changes in place.
PedestrianTrail* liveTrail() {
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.renderer == nullptr) {
    return nullptr;
  }
  return &state.renderer->pedestrianTrail();
}

}  // namespace

void VX_SetLogTrail(int on) {
  vxApiLog("VX_SetLogTrail %d", on);
  if (PedestrianTrail* trail = liveTrail()) {
    trail->setLogging(on != 0);
  }
}

void VX_SetShowTrail(int on) {
  vxApiLog("VX_SetShowTrail %d", on);
  if (PedestrianTrail* trail = liveTrail()) {
    trail->setShown(on != 0);
  }
}

void VX_SetPedestrianTrail(int on, int level) {
  vxApiLog("VX_SetPedestrianTrail %d %d", on, level);
  if (PedestrianTrail* trail = liveTrail()) {
    trail->setPedestrian(on != 0);
    trail->setSmoothing(level);
  }
}

void VX_SetTrailType(int type, const float colour[4], int size) {
  vxApiLog("VX_SetTrailType %d", type);
  if (PedestrianTrail* trail = liveTrail()) {
    trail->setType(type, colour, size);
  }
}

void VX_ClearTrail() {
  vxApiLog("VX_ClearTrail");
  if (PedestrianTrail* trail = liveTrail()) {
    trail->clear(1);
  }
}
