/*
 * Passes the host's display switches to the singleton engine's renderer and ignores them until it
 * is initialised.
 */
#include "shared/vxcc/interface/VXDisplayInterface.h"

#include "shared/vxcc/base/VXApiLog.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"

void VX_SetPOIViewState(int first, int second, int third) {
  vxApiLog("VX_SetPOIViewState %d %d %d", first, second, third);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.renderer == nullptr) {
    return;
  }
  // Cached place tiles are dropped before the switches change, so none drawn under the old state
  // is reused. Any nonzero argument counts as on.
  state.renderer->clearRenderTileCaches(MapRenderer::kPoiCache);
  state.renderer->setPOIViewState(first != 0, second != 0, third != 0);
}
