#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

MapRenderer* liveRenderer() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.renderer : nullptr;
}

}  // namespace

bool VX_RenderCrossingAdviceInPngFile(const VXCrossingDescriptor& crossing, const char* path,
                                      const VisualAdviceColors& colours) {
  vxApiLog("VX_RenderCrossingAdviceInPngFile");
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr || path == nullptr) {
    return false;
  }
  return renderer->visualAdvice().renderCrossingToPng(crossing, path, nullptr, &colours, 0, nullptr,
                                                      0);
}

bool VX_SetVisualAdvisorColors(const std::vector<VXAdvisorColor>& colours) {
  vxApiLog("VX_SetVisualAdvisorColors count=%ld", static_cast<long>(colours.size()));
  MapRenderer* renderer = liveRenderer();
  if (renderer == nullptr) {
    return false;
  }
  if (MapMatcher* matcher = VXEngineState::instance().matcher) {
    matcher->clearVisualAdviceFiles();
  }
  return renderer->visualAdvice().setColors(colours);
}
