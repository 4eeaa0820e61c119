#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/IPoiTracker.h"
#include "shared/vxcc/positioning/tracker/PoiTrackerRecords.h"

class TsAdvice;

// The measures the place tracker takes of its routes to places, apart from any map so that
// each rule stands on its own. Polylines are Mercator x, y pairs; headings are degrees with
// -1 for none.

// The Mercator point of a latitude and longitude (degrees on the globe), truncated as every
// position's is.
MercatorPosition mercatorPointOf(double latitude, double longitude);

// Whole-degree bearing of the movement from one place (degrees) to another.
double bearingBetween(double fromLatitude, double fromLongitude, double toLatitude,
                      double toLongitude);

// Metres from the route's last turn to its end, read from its advice list: destination
// advice is passed over, a U-turn or a roundabout is a turn, any other advice is one when it
// turns left, right, hard or into a T-street. 0 without a turn.
int32_t distanceFromLastTurn(const std::vector<std::shared_ptr<TsAdvice>>& advices);

// Recounts the turns and U-turns ahead: from the entry's first advice not yet behind the car
// (the first that belongs to an item at or after the car's), every advice but destination
// and roundabout advice counts a left, right, hard or T-street turn, and a U-turn advice or
// direction marks a U-turn. Without advice ahead there are no turns.
void countTurnsAhead(PoiRouteEntry& entry);

// Whether the route arrives at a place of the heading from within 90 degrees of it, judged
// on the last piece longer than 10 m. A place without a heading, or a route with no piece
// that long, is reached from any side.
bool arrivesAligned(const std::vector<int32_t>& polyline, double placeHeading);

// On the route's last piece: whether its end lies ahead of the car within 75 degrees of the
// place's heading, so the car is still on its way to the place.
bool endsTowardsPlace(MercatorPosition car, MercatorPosition routeEnd, double placeHeading);

// Whole metres along the polyline from the car to the place, each placed on the piece that
// best fits its position and heading (distance plus half the heading difference); 0 when the
// place lies behind the car or the polyline has no piece.
int32_t distanceAlongRoute(const std::vector<int32_t>& polyline, MercatorPosition car,
                           double carHeading, MercatorPosition place, double placeHeading);
