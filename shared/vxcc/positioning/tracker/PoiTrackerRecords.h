#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/IPoiTracker.h"

class RouteItem;
class TsAdvice;

// One line of a warning rules file, kept under (place type, country key).
struct PoiWarningRule {
  // Largest first; with `random`, pairs of minimum and maximum to draw from.
  std::vector<int32_t> distances;
  bool random = false;
  // The advice the advisor plays for the warning.
  std::string adviceName;
};

// Where a place lies on the followed route; dropped whenever that route changes.
struct PoiRouteLink {
  bool onRoute = false;
  // Index in the route's items, -1 none.
  int32_t routeItem = -1;
  // First point of the item's piece nearest to the place, -1 none.
  int32_t pointIndex = -1;
};

// The tracker's own route from the car to one place, followed as the car moves.
struct PoiRouteEntry {
  bool valid = false;
  std::vector<std::shared_ptr<RouteItem>> items;
  // Index in `items` of the item the car was last found on.
  int32_t currentItem = 0;
  // Mercator x, y pairs.
  std::vector<int32_t> polyline;
  std::vector<std::shared_ptr<TsAdvice>> advices;
  // First advice not yet behind the car.
  int32_t adviceIndex = 0;
  // Metres along the road from the car to the place.
  int32_t distance = INT32_MAX;
  int32_t turns = 0;
  bool uTurn = false;
  // The route reaches the place from within 90 degrees of the place's heading.
  bool aligned = false;
  // Metres from the route's last turn to its end.
  int32_t distanceFromLastTurn = 0;
};

// What the tracker knows of one place type.
struct PoiTypeState {
  std::map<int32_t, PoiRouteEntry> routes;
  std::map<int32_t, PoiRouteLink> routeLinks;
  // The road segment each place with a heading was matched to.
  std::map<int32_t, SegmentForMatching> segments;
  std::map<int32_t, VXTrackablePOI> tracked;
  // The nearest place last signalled, -1 none.
  int32_t signaledId = -1;
  // Warning distance of the last audio warning for `signaledId`.
  int32_t lastWarnedDistance = INT32_MAX;
  // An empty list went out since places were last signalled.
  bool emptySent = false;
  std::vector<int32_t> warningDistances;
  bool randomDistances = false;
  std::string adviceName;
};
