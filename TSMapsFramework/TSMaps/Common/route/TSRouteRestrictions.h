#pragma once

// The roads a route avoids. All false means no restriction.
struct TSRouteRestrictions {
  bool avoidTollRoads = false;
  bool avoidHighways = false;
  bool avoidFerryLines = false;
  bool avoidBicycleWalk = false;
  bool avoidBicycleCarry = false;

  bool operator==(const TSRouteRestrictions&) const = default;
};
