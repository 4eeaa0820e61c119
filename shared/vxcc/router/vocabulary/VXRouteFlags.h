#pragma once

// The route flags of a request, in the order the interface layer writes them (the route
// profile keeps the slope flag before the arrival-time one).
struct VXRouteFlags {
  bool avoidTollRoads = false;
  bool avoidHighways = false;
  bool avoidFerryLines = false;
  bool useLiveTraffic = false;
  bool useLiveTrafficETA = false;
  bool useSlopes = false;
  bool avoidBicycleWalk = false;
  bool avoidBicycleCarry = false;

  bool operator==(const VXRouteFlags&) const = default;
};
