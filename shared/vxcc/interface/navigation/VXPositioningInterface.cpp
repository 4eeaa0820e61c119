#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"

namespace {

constexpr int kRotationChannel = 4;

bool followsPositionHeading(int mode) {
  return mode == 2 || mode == 3;
}

}  // namespace

bool VX_UsePositionSmoothing(int on) {
  vxApiLog("VX_UsePositionSmoothing %d", on);
  MapMatcher* matcher = presentMatcher();
  VXViewState* view = VXEngineState::instance().viewState;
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
  if (matcher == nullptr || VXEngineState::instance().renderer == nullptr) {
    return false;
  }
  if (mode == 0 && followsPositionHeading(matcher->followerMode())) {
    VX_StopAnimation(kRotationChannel);
  }
  matcher->setFollowerMode(mode);
  return true;
}

void VX_SetPreNavigationFlag(int on) {
  vxApiLog("VX_SetPreNavigationFlag %d", on);
  if (MapRenderer* renderer = initializedRenderer()) {
    renderer->setPreNavigation(on != 0);
  }
}

bool VX_ReportNewDeviceOrientation(int orientation) {
  vxApiLog("VX_ReportNewDeviceOrientation %d", orientation);
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return false;
  }
  matcher->setDeviceOrientation(orientation);
  return true;
}
