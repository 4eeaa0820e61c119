#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/advice/crossings/TurnAngle.h"

class RouteItem;

// The number of the exit a route takes out of a roundabout, counted back from the item
// that leaves it over the roundabout items before it: 1 plus each one that another road
// leaves at its start. The caller holds the route's read lock.
int32_t countRoundaboutExit(std::size_t maneuverIndex, const TurnContext& context);

// Whether a road the traffic may take leaves the roundabout where the item begins: the
// first allowed road, from the last, that is neither a slip road nor on the roundabout and
// turns off on the traffic's outer side, when it has a reference point.
bool hasExitAtStart(const RouteItem& roundaboutItem, const TurnContext& context);
