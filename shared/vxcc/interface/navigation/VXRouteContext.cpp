/*
 * Helpers shared by the routing commands. They find the route manager, read the traveller's
 * matched position and segment, and invalidate the drawn routes, all through the engine's global
 * state and live objects.
 */
#include "shared/vxcc/interface/navigation/VXRouteContext.h"

#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

// Because this gates on the renderer, a non-null result means initializedRenderer is also
// non-null, and callers dereference it without checking.
RouteManager* initializedRouteManager() {
  return initializedRenderer() != nullptr ? VXEngineState::instance().routeManager : nullptr;
}

RouteManager* presentRouteManager() {
  return VXEngineState::instance().routeManager;
}

TravellerPosition travellerPosition() {
  TravellerPosition position;
  MapMatcher* matcher = presentMatcher();
  // Without a matcher, or outside navigation mode, the result keeps its default zeros and empty
  // segment.
  if (matcher == nullptr || matcher->getNavigationMode() == 0) {
    return position;
  }
  const GpsPosition matched = matcher->getCurrentPosition(true);
  position.longitude = static_cast<float>(matched.longitude);
  position.latitude = static_cast<float>(matched.latitude);
  matcher->copyMatchedSegment(position.segment);
  return position;
}

void invalidateDrawnRoutes() {
  if (MapRenderer* renderer = initializedRenderer()) {
    renderer->routeLayer().invalidateRoutes();
  }
}
