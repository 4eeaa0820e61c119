/*
 * Stores each navigation callback in its interface slot through setInterfaceCallback, which is
 * also given the API name. The two via-point area setters also write a radius, raised to at least
 * kLeastViaPointRadius, into the matcher's route follower. The callback is stored before the
 * matcher is looked up, so it is kept even when the matcher is down, but the radius is then
 * dropped. A later call is needed to set it once the matcher is up.
 */
#include "shared/vxcc/interface/navigation/VXNavigationCallbacks.h"

#include <algorithm>

#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/positioning/MapMatcher.h"

namespace {

// Metres: a smaller via-point area would be left by the noise of the fixes.
constexpr int kLeastViaPointRadius = 10;

}  // namespace

void VX_SetDestinationReachedCallback(VXDestinationReachedCallback callback) {
  setInterfaceCallback("VX_SetDestinationReachedCallback", kDestinationReachedSlot, callback);
}

void VX_SetFreedriveStateUpdated(VXFreedriveStateCallback callback) {
  setInterfaceCallback("VX_SetFreedriveStateUpdated", kFreedriveStateSlot, callback);
}

void VX_SetRouteStateUpdated(VXRouteStateCallback callback) {
  setInterfaceCallback("VX_SetRouteStateUpdated", kRouteStateSlot, callback);
}

void VX_SetViaPointReachedCallback(VXViaPointCallback callback) {
  setInterfaceCallback("VX_SetViaPointReachedCallback", kViaPointReachedSlot, callback);
}

// A radius of 5 is stored as 10, and a radius of 25 as 25. Without the matcher only the callback
// is kept, and the follower's radius stays as it was.
void VX_SetViaPointAreaEnteredCallback(VXViaPointCallback callback, int radius) {
  setInterfaceCallback("VX_SetViaPointAreaEnteredCallback", kViaPointAreaEnteredSlot, callback);
  if (MapMatcher* matcher = presentMatcher()) {
    matcher->routeFollower().areaEnteredRadius.store(std::max(radius, kLeastViaPointRadius));
  }
}

// Same as the entered setter, but into its own field, so the exit radius can differ from the entry
// radius.
void VX_SetViaPointAreaExitedCallback(VXViaPointCallback callback, int radius) {
  setInterfaceCallback("VX_SetViaPointAreaExitedCallback", kViaPointAreaExitedSlot, callback);
  if (MapMatcher* matcher = presentMatcher()) {
    matcher->routeFollower().areaExitedRadius.store(std::max(radius, kLeastViaPointRadius));
  }
}

void VX_SetSpeedExceededCallback(VXSpeedExceededCallback callback) {
  setInterfaceCallback("VX_SetSpeedExceededCallback", kSpeedExceededSlot, callback);
}
