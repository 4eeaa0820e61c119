/*
 * Host traffic controls. One integer mode (off, incidents, flow, both, outside provider) is given
 * to the traffic manager and then applied to the renderer's traffic drawing for display. For
 * routing it is applied to the route manager, the matcher and the drawing. The engine's traffic
 * manager is created lazily by the first non-zero mode and is shared through the engine state; the
 * other calls use it only if it exists. Incident lookups go through the custom place layer with
 * the renderer's live view, and screen taps are converted to Mercator first.
 */
#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"

#include <memory>

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/traffic/TrafficRenderer.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Modes of VX_RenderTraffic and VX_SetTrafficRouting.
constexpr int32_t kTrafficOff = 0;
constexpr int32_t kIncidentsOnly = 1;
constexpr int32_t kFlowOnly = 2;
constexpr int32_t kFlowAndIncidents = 3;
// The outside-provider mode is drawn like flow only and is ignored by applyRoutingMode.
constexpr int32_t kOutsideProvider = 4;

// Live-traffic kinds of the route solver: the flow bytes, or the incidents' delay factors.
constexpr int32_t kFlowKind = 1;
constexpr int32_t kIncidentDelayKind = 2;

// Unlike trafficManagerFor, this never creates the manager, so it is null before any non-zero
// mode.
TrafficManager* heldTrafficManager() {
  return VXEngineState::instance().trafficManager.get();
}

// The engine's traffic manager, made with the current style by the first non-zero mode.
TrafficManager* trafficManagerFor(int32_t mode) {
  VXEngineState& state = VXEngineState::instance();
  // Mode 0 never creates a manager, so VX_RenderTraffic(0) before any other mode finds none and
  // only updates the drawing.
  if (mode != kTrafficOff && state.trafficManager == nullptr) {
    state.trafficManager = TrafficManager::create(state.currentStyle.load());
  }
  return state.trafficManager.get();
}

// Lets the map access keep a reference of its own to the traffic manager.
void attachMapAccess() {
  VXEngineState& state = VXEngineState::instance();
  // Nothing is attached before initialisation or without map access.
  if (state.initialized.load() && state.mapAccess != nullptr) {
    state.mapAccess->attachTrafficManager();
  }
}

// The traffic drawing's incident layer is left on while the host shows incidents.
void switchIncidentLayerOffUnlessShown(TrafficRenderer& drawing) {
  // Display option 0 means incidents are not shown, so the layer may go off. With option 1 it
  // stays on even when routing stops using incidents.
  if (drawing.displayOption() == 0) {
    drawing.setMode1(false);
  }
}

void applyDisplayMode(TrafficRenderer& drawing, int32_t mode) {
  switch (mode) {
    case kTrafficOff:
      // Off returns before attachMapAccess; it clears the display flag and option but leaves both
      // mode switches as they were.
      drawing.setDisplayFlag(false);
      drawing.setDisplayOption(0);
      return;
    case kIncidentsOnly:
      drawing.setMode2(false);
      drawing.setMode1(true);
      drawing.setDisplayOption(1);
      break;
    // Flow only leaves the incident switch as it was; only display option 0 records that incidents
    // are not shown.
    case kFlowOnly:
    case kOutsideProvider:
      drawing.setMode2(true);
      drawing.setDisplayOption(0);
      break;
    case kFlowAndIncidents:
      drawing.setMode1(true);
      drawing.setMode2(true);
      drawing.setDisplayOption(1);
      break;
    // An unknown mode changes nothing and attaches nothing.
    default:
      return;
  }
  // Every displayed mode, flow only included, lets the map access attach to the traffic manager.
  attachMapAccess();
}

void applyRoutingMode(VXEngineState& state, int32_t mode) {
  // Modes outside 0..3, the outside-provider mode 4 among them, change no routing state; the
  // caller has already told the traffic manager.
  if (mode < kTrafficOff || mode > kFlowAndIncidents) {
    return;
  }
  if (state.routeManager != nullptr) {
    if (mode == kTrafficOff) {
      state.routeManager->stopUsingLiveTraffic();
    } else {
      // Incidents only makes the solver use the incidents' delay factors; flow, and flow with
      // incidents, use the flow bytes.
      state.routeManager->useLiveTraffic(mode == kIncidentsOnly ? kIncidentDelayKind : kFlowKind);
    }
  }
  if (MapMatcher* matcher = presentMatcher()) {
    // The matcher follows the traffic manager only for modes with flow; modes 0 and 1 detach it.
    if (mode == kFlowOnly || mode == kFlowAndIncidents) {
      matcher->attachToTrafficManager();
    } else {
      matcher->detachFromTrafficManager();
    }
  }
  if (MapRenderer* renderer = initializedRenderer()) {
    TrafficRenderer& drawing = renderer->trafficRenderer();
    // Routing with incidents forces the incident layer on. Other modes switch it off only while
    // the display does not show incidents.
    if (mode == kIncidentsOnly || mode == kFlowAndIncidents) {
      drawing.setMode1(true);
    } else {
      switchIncidentLayerOffUnlessShown(drawing);
    }
  }
  // Map access is attached only for the incident modes, not for flow only.
  if (mode == kIncidentsOnly || mode == kFlowAndIncidents) {
    attachMapAccess();
  }
}

bool findIncidentMarker(double x, double y, int32_t visibleOnly, VXTrafficIncidentInfo& incident,
                        double radius, bool fromScreen) {
  VXEngineState& state = VXEngineState::instance();
  MapRenderer* renderer = initializedRenderer();
  if (renderer == nullptr || state.customPoiLayer == nullptr) {
    return false;
  }
  const VXViewState view = renderer->liveView();
  double mercatorX = x;
  double mercatorY = y;
  // A screen point that cannot be converted answers false; Mercator input is used as given.
  if (fromScreen && view.screenToMercator(x, y, view.view3D, mercatorX, mercatorY) == 0) {
    return false;
  }
  // A tap during navigation finds only incidents on the followed route.
  const MapMatcher* matcher = presentMatcher();
  // For Mercator lookups onRouteOnly is false, even while navigating.
  const bool onRouteOnly =
      fromScreen && matcher != nullptr && matcher->getNavigationMode() != MapMatcher::kNoNavigation;
  // Only visibleOnly equal to 1 restricts the search to visible markers.
  return state.customPoiLayer->getTrafficIncidentAt(view, &renderer->clusterLayer(), mercatorX,
                                                    mercatorY, visibleOnly == 1, incident, radius,
                                                    onRouteOnly, fromScreen);
}

}  // namespace

void VX_RenderTraffic(int32_t mode) {
  vxApiLog("VX_RenderTraffic %d", mode);
  // The traffic manager learns the display mode before the drawing changes; each step is skipped
  // when its object is missing.
  if (TrafficManager* manager = trafficManagerFor(mode)) {
    manager->setDisplayMode(mode);
  }
  if (MapRenderer* renderer = initializedRenderer()) {
    applyDisplayMode(renderer->trafficRenderer(), mode);
  }
}

void VX_SetTrafficRouting(int32_t mode) {
  vxApiLog("VX_SetTrafficRouting %d", mode);
  if (TrafficManager* manager = trafficManagerFor(mode)) {
    manager->setRoutingMode(mode);
  }
  VXEngineState& state = VXEngineState::instance();
  // Before initialisation only the traffic manager, if there is one, records the routing mode.
  if (state.initialized.load()) {
    applyRoutingMode(state, mode);
  }
}

void VX_SetInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info, const TileBox& area) {
  vxApiLog("VX_SetInrixTrafficInfo");
  VXEngineState& state = VXEngineState::instance();
  if (state.initialized.load() && state.mapAccess != nullptr) {
    state.mapAccess->setInrixTrafficInfo(info, area);
  }
}

void VX_UseCustomTraffic(int32_t on) {
  vxApiLog("VX_UseCustomTraffic %d", on);
  // These two calls never create the traffic manager; before a non-zero mode they do nothing.
  if (TrafficManager* manager = heldTrafficManager()) {
    manager->setCustomTraffic(on);
  }
}

void VX_SetRefreshRateForCustomTraffic(int32_t seconds) {
  vxApiLog("VX_SetRefreshRateForCustomTraffic %d", seconds);
  if (TrafficManager* manager = heldTrafficManager()) {
    manager->setCustomRefreshRate(seconds);
  }
}

bool VX_GetTrafficIncidentPOI(double screenX, double screenY, int32_t visibleOnly,
                              VXTrafficIncidentInfo& incident, double radius) {
  vxApiLog("VX_GetTrafficIncidentPOI %g %g", screenX, screenY);
  return findIncidentMarker(screenX, screenY, visibleOnly, incident, radius, true);
}

bool VX_GetTrafficIncidentPOIByPos(double mercatorX, double mercatorY, int32_t visibleOnly,
                                   VXTrafficIncidentInfo& incident, double radius) {
  vxApiLog("VX_GetTrafficIncidentPOIByPos %g %g", mercatorX, mercatorY);
  return findIncidentMarker(mercatorX, mercatorY, visibleOnly, incident, radius, false);
}

void VX_SetTrafficIncidentsClustering(bool clustering) {
  vxApiLog("VX_SetTrafficIncidentsClustering %d", clustering ? 1 : 0);
  VXEngineState& state = VXEngineState::instance();
  if (state.customPoiLayer != nullptr) {
    state.customPoiLayer->setIncidentClustering(clustering);
  }
}

void VX_SetTrafficIncidentsZoomThreshold(int32_t useGivenZoom, uint32_t minZoom) {
  vxApiLog("VX_SetTrafficIncidentsZoomThreshold %d MinZoom = %d", useGivenZoom,
           static_cast<int>(minZoom));
  VXEngineState& state = VXEngineState::instance();
  MapRenderer* renderer = initializedRenderer();
  TrafficManager* manager = heldTrafficManager();
  const StyleCollection* style = state.currentStyle.load();
  // All four objects are needed; otherwise nothing changes, the markers included.
  if (renderer == nullptr || manager == nullptr || state.customPoiLayer == nullptr ||
      style == nullptr) {
    return;
  }
  const bool givenZoom = useGivenZoom == 1;
  // Existing markers are dropped in both branches before the threshold changes.
  state.customPoiLayer->clearIncidentMarkers();
  // Only a given zoom turns incidents on: the host passes whether it shows them.
  if (givenZoom) {
    renderer->trafficRenderer().setMode1(true);
    // The unsigned zoom goes to the manager as a float and to the layer as an int32.
    manager->setIncidentsZoomThreshold(static_cast<float>(minZoom));
    manager->announceIncidentTiles();
  } else {
    // Without a given zoom, the thresholds are taken from the current style.
    manager->updateZoomThresholds(*style, false, true);
  }
  state.customPoiLayer->setIncidentZoomRange(givenZoom, static_cast<int32_t>(minZoom));
  state.raiseRedraw();
}

void VX_DumpTrafficInfo(const char* path) {
  // Both file calls need an existing traffic manager and a path, and neither writes an API line.
  TrafficManager* manager = heldTrafficManager();
  if (manager != nullptr && path != nullptr) {
    manager->dumpTraffic(path);
  }
}

void VX_ImportTrafficInfo(const char* path) {
  TrafficManager* manager = heldTrafficManager();
  if (manager != nullptr && path != nullptr) {
    manager->importTraffic(path);
  }
}
