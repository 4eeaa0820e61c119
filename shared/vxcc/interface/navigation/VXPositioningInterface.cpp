/*
 * Points the host's positioning controls at the matcher, and for some at the renderer or the view
 * state. Each call resolves these objects itself and returns early when they are missing.
 * VX_Navigate passes the mode to the matcher, then to the renderer and the route manager when
 * present. Only on a real change of mode does it start or stop the floating-car-data trip.
 */
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/navigation/VXFcdInterface.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"

namespace {

// The animation channel that VX_FollowHeading stops when heading following ends.
constexpr int kRotationChannel = 4;

// The follower modes that turn the map with the position's heading.
bool followsPositionHeading(int mode) {
  return mode == 2 || mode == 3;
}

}  // namespace

bool VX_SelectPositioner(int source) {
  vxApiLog("VX_SelectPositioner %d", source);
  MapMatcher* matcher = presentMatcher();
  return matcher != nullptr && matcher->selectPositioner(source);
}

bool VX_Navigate(const int& mode) {
  vxApiLog("VX_Navigate %d", mode);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  // Read before the new mode is set, so repeating a call such as VX_Navigate(4) leaves the running
  // trip alone.
  const int32_t previous = matcher->getNavigationMode();
  VXEngineState& state = VXEngineState::instance();
  matcher->setNavigationMode(mode, state.viewState);
  // A missing renderer or route manager is skipped, and the call still answers true.
  if (state.renderer != nullptr) {
    state.renderer->setNavigationMode(mode);
  }
  if (state.routeManager != nullptr) {
    state.routeManager->setNavigationMode(mode);
  }
  if (mode != previous) {
    // Runs after the route manager has the new mode, when fcdFollowedRouteMode looks up the
    // followed route.
    FCD_Navigate(mode);
  }
  return true;
}

bool VX_SetGpsTuningParameters(int kind, int factor, double base, int limit) {
  vxApiLog("VX_SetGpsTuningParameters %d %d %g %d", kind, factor, base, limit);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  matcher->setGpsTuningParameters(kind, factor, base, limit);
  return true;
}

bool VX_DebugPositions(int overlay, int box) {
  vxApiLog("VX_DebugPositions %d %d", overlay, box);
  // Uses initializedRenderer rather than the engine state's renderer pointer, so an engine that is
  // not initialised answers false.
  MapRenderer* renderer = initializedRenderer();
  if (renderer == nullptr) {
    return false;
  }
  renderer->setDebugPositions(overlay != 0, box != 0);
  return true;
}

void VX_RerouteWithTraffic() {
  vxApiLog("VX_RerouteWithTraffic");
  if (MapMatcher* matcher = presentMatcher()) {
    // Nothing happens, and nothing is reported, without the matcher.
    matcher->rerouteWithTraffic();
  }
}

bool VX_UsePositionSmoothing(int on) {
  vxApiLog("VX_UsePositionSmoothing %d", on);
  MapMatcher* matcher = presentMatcher();
  VXViewState* view = VXEngineState::instance().viewState;
  // The view state is also required: with the matcher up but no view, the call answers false.
  if (matcher == nullptr || view == nullptr) {
    return false;
  }
  matcher->usePositionSmoothing(on != 0, *view);
  return true;
}

bool VX_SetMatchedMode(int on) {
  vxApiLog("VX_SetMatchedMode %d", on);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  matcher->setMatchedMode(on != 0);
  return true;
}

bool VX_FollowPositions(int on) {
  vxApiLog("VX_FollowPositions %d", on);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  matcher->setCcpFollowing(on != 0);
  return true;
}

bool VX_FollowHeading(const int& mode) {
  vxApiLog("VX_FollowHeading %d", mode);
  MapMatcher* matcher = presentMatcher();
  // The renderer is only tested here, not used.
  if (matcher == nullptr || VXEngineState::instance().renderer == nullptr) {
    return false;
  }
  // The old follower mode is read before it is replaced. Going from 2 or 3 to 0 stops the
  // rotation, while going from 1 to 0, or from 2 to 1, leaves it running.
  if (mode == 0 && followsPositionHeading(matcher->followerMode())) {
    VX_StopAnimation(kRotationChannel);
  }
  matcher->setFollowerMode(mode);
  return true;
}

void VX_SetPreNavigationFlag(int on) {
  vxApiLog("VX_SetPreNavigationFlag %d", on);
  if (MapRenderer* renderer = initializedRenderer()) {
    // Ignored until the renderer is initialised.
    renderer->setPreNavigation(on != 0);
  }
}

bool VX_ReportNewDeviceOrientation(int orientation) {
  vxApiLog("VX_ReportNewDeviceOrientation %d", orientation);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  // Stored without a range check.
  matcher->setDeviceOrientation(orientation);
  return true;
}
