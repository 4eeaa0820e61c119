/*
 * Advice functions of the flat interface. They reach the live renderer, the present matcher, the
 * route manager and the shared advisor, and each is a no-op or false while its object is absent.
 * Speed tolerances and distance formatting go straight to the shared advisor with no engine check.
 * VX_GetAdviceList builds a route's advice on the shared advisor, copies it out, resets the
 * advisor, and writes one numbered picture per crossing advice into the route's temp folder. The
 * remaining functions register host callbacks in their slots.
 */
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/TsAudioAdvice.h"
#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"
#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/navigation/VXRouteContext.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/following/VisualAdviceFiles.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// Null unless the engine is initialised, so a renderer left over from a partly built engine is
// never used.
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
  // Read from the state without presentMatcher. The saved visual advice files are dropped before
  // the colours change, so files drawn in the old colours are not reused.
  if (MapMatcher* matcher = VXEngineState::instance().matcher) {
    matcher->clearVisualAdviceFiles();
  }
  return renderer->visualAdvice().setColors(colours);
}

void VX_SetSpeedLimitOutsideCity(double threshold) {
  vxApiLog("VX_SetSpeedLimitOutsideCity %g", threshold);
  // Writes to the shared advisor even before VX_Initialize.
  currentAdvisor()->speedToleranceOutsideCity = threshold;
}

void VX_SetSpeedLimitInCity(double threshold) {
  vxApiLog("VX_SetSpeedLimitInCity %g", threshold);
  currentAdvisor()->speedToleranceInCity = threshold;
}

void VX_SaySpeedLimitWarning() {
  vxApiLog("VX_SaySpeedLimitWarning");
  // Announcement kind 2 speaks the current speed limit.
  constexpr int32_t kSpeedLimitAnnouncement = 2;
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return;
  }
  const int16_t limit = matcher->currentSpeedLimit();
  // A limit of 0 or below says nothing.
  if (limit >= 1) {
    currentAdvisor()->saySpeedLimit(kSpeedLimitAnnouncement, limit);
  }
}

void VX_FormatDistanceForDisplay(int distance, std::string& text) {
  vxApiLog("VX_FormatDistanceForDisplay %d", distance);
  text = currentAdvisor()->formatDistanceForDisplay(distance);
}

void VX_SetMeasurementUnit(int unit) {
  vxApiLog("VX_SetMeasurementUnit %d", unit);
  // Only an advisor the state already holds is changed; none is fetched here.
  if (const std::shared_ptr<TsAdvisor>& advisor = VXEngineState::instance().advisor) {
    advisor->setMeasurementUnit(unit);
  }
}

void VX_SetSignalNewAdviceCallback(VXSignalNewAdviceCallback callback) {
  setInterfaceCallback("VX_SetSignalNewAdviceCallback", kSignalNewAdviceSlot, callback);
}

// Leaves the list empty when the manager or route is missing. Pictures are numbered only for
// advice carrying visual advice. Example: three advice items with pictures on the first and third
// write pictures 1 and 2.
void VX_GetAdviceList(int routeId, std::vector<VXAdviceInfoExport>* advice) {
  vxApiLog("VX_GetAdviceList");
  if (advice == nullptr) {
    return;
  }
  advice->clear();
  RouteManager* manager = presentRouteManager();
  std::shared_ptr<CRoute> route;
  if (manager == nullptr || manager->findRoute(routeId, route) != RouteManager::kAnswerDone ||
      route == nullptr) {
    return;
  }
  const std::shared_ptr<TsAdvisor> advisor = currentAdvisor();
  advisor->generateAdviceForRoute(route.get(), false);
  std::vector<std::shared_ptr<TsAdvice>> adviceList;
  {
    // The copy shares the advice objects, so they survive resetAdvice below.
    std::lock_guard guard(advisor->mutex);
    adviceList = advisor->adviceList;
  }
  // The followed route's advice is held aside while the list is out: it comes back before
  // the pictures are drawn, so a drive goes on advising meanwhile.
  advisor->resetAdvice();
  std::string folder;
  {
    // Read under the route's shared lock, because the temp folder can be changed on another
    // thread.
    std::shared_lock reading(route->lock);
    folder = route->tempFolder;
  }
  MapRenderer* renderer = liveRenderer();
  int32_t pictureNumber = 1;
  for (const std::shared_ptr<TsAdvice>& each : adviceList) {
    VXAdviceInfoExport exported;
    copyAdviceToExport(exported, *each);
    if (each->visualAdvice != nullptr) {
      exported.visualAdviceFile =
          writeAdviceListImage(folder, renderer != nullptr ? &renderer->visualAdvice() : nullptr,
                               pictureNumber, crossingDescriptorOf(*each->visualAdvice));
      ++pictureNumber;
    }
    advice->push_back(std::move(exported));
  }
}

void VX_SetSplitRoute(int on) {
  vxApiLog("VX_SetSplitRoute %d", on);
  // Ignored while the engine is not initialised, so the setting is not kept for a later start.
  if (MapRenderer* renderer = liveRenderer()) {
    renderer->routeLayer().setSplitRoute(on != 0);
  }
}

void VX_SetTrafficUpdateCallback(VXTrafficUpdateCallback callback) {
  // Traffic notices reach the host only through the callbacks stored in these two slots.
  setInterfaceCallback("VX_SetTrafficUpdateCallback", kTrafficUpdateSlot, callback);
}

void VX_SetTrafficInfoRefreshedCallback(VXNotifyCallback callback) {
  setInterfaceCallback("VX_SetTrafficInfoRefreshedCallback", kTrafficInfoRefreshedSlot, callback);
}
