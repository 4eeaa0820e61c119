#pragma once

#include "shared/vxcc/data/formats/SegmentForMatching.h"

class RouteManager;

// What the routing functions of the flat interface hand to the route manager.

// The route manager of an initialised engine, one that has a renderer; else null.
RouteManager* initializedRouteManager();
// The route manager while the engine holds one, initialised or not.
RouteManager* presentRouteManager();

// Where the traveller is for a command that changes the current route: the matcher's
// matched position and segment while it navigates, else zeros and an empty segment.
struct TravellerPosition {
  float longitude = 0.0f;
  float latitude = 0.0f;
  SegmentForMatching segment;
};
TravellerPosition travellerPosition();

// The drawn routes are built again by the next update.
void invalidateDrawnRoutes();
