/*
 * Hands a map-image request for a bounding box to the renderer's offport queue, which answers with
 * the request's number or 0.
 */
#include "shared/vxcc/interface/view/VXOffscreenInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/view/VXViewState.h"

int VX_SetOffportBBoxRequest(const VXBoundingBox& box, int width, int height, const char* path,
                             OffportRequest::Completion completion) {
  vxApiLog("VX_SetOffportBBoxRequest %d %d %s", width, height, vxApiText(path));
  MapRenderer* renderer = VXEngineState::instance().renderer;
  const VXViewState* live = VXEngineState::instance().viewState;
  if (renderer == nullptr || live == nullptr || path == nullptr) {
    return 0;
  }
  // The view passed on is the renderer's liveView(). The `live` pointer is only checked for null,
  // and the initialised flag is not consulted.
  return renderer->offportRequests().enqueue(renderer->liveView(), box, width, height, path,
                                             completion);
}
