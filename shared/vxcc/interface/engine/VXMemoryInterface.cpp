/*
 * Forwards the host's request to drop caches to each engine part the state holds. A part that is
 * still null is skipped, so only the parts already built are touched.
 */
#include "shared/vxcc/interface/engine/VXMemoryInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/VXEngineState.h"

void VX_ClearMemory() {
  vxApiLog("VX_ClearMemory");
  VXEngineState& state = VXEngineState::instance();
  // The state is read without checking initialized, so the parts of a partly built engine are
  // cleared too.
  if (state.renderer != nullptr) {
    state.renderer->refreshRenderTiles();
  }
  if (state.mapSearch != nullptr) {
    state.mapSearch->freeResultsWhenIdle();
  }
  // Never waits: a busy manager keeps its caches this time.
  if (state.routeManager != nullptr) {
    state.routeManager->requestFreeMemory(0);
  }
  if (state.matcher != nullptr) {
    state.matcher->clearMemory();
  }
}
