/*
 * Works out how far and how long the vehicle still has to go, both to the destination and to a
 * maneuver. For the current advice this comes from the live position; for a second, following
 * advice it comes from the route items alone. Each item stores its distance and time to the
 * destination, so the remainder to a maneuver is found by subtracting the totals of the item after
 * it. Sums are kept in 64 bits and clamped into the int32 fields.
 */
#include <algorithm>
#include <limits>

#include "shared/vxcc/advice/AdviceGeneratorPass.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

int32_t clampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The item the route goes on with after item i; none at a stop or at the route's end.
const RouteItem* followingItem(const CRoute& route, std::size_t i) {
  // A leg end stops the look-ahead just as the route's last item does.
  if (route.items[i]->isLegEnd() || i + 1 >= route.items.size()) {
    return nullptr;
  }
  return route.items[i + 1].get();
}

}  // namespace

void TsAdviceGenerator::measureDistances(Pass& pass, int32_t fromIndex, int32_t maneuverIndex,
                                         AdviceInfo& info, bool second) const {
  const auto& items = pass.route.items;
  if (fromIndex < 0 || maneuverIndex < 0 || static_cast<std::size_t>(fromIndex) >= items.size() ||
      static_cast<std::size_t>(maneuverIndex) >= items.size()) {
    // With an index out of range, info keeps its previous values.
    return;
  }
  const RouteItem& from = *items[static_cast<std::size_t>(fromIndex)];
  const RouteItem& maneuver = *items[static_cast<std::size_t>(maneuverIndex)];
  const RouteItem* after = followingItem(pass.route, static_cast<std::size_t>(maneuverIndex));
  const RouteItem* goesOn = followingItem(pass.route, static_cast<std::size_t>(fromIndex));

  int64_t remaining = 0;
  int64_t remainingTime = 0;
  if (second) {
    // For the second advice, the maneuver item's stored distance to the destination is taken as it
    // stands, and the time stays 0.
    remaining = maneuver.distanceToDestination;
  } else {
    // length and duration are the from item's own share of the route.
    const int64_t length =
        int64_t{from.distanceToDestination} - (goesOn ? goesOn->distanceToDestination : 0);
    const int64_t duration =
        int64_t{from.timeToDestination} - (goesOn ? goesOn->timeToDestination : 0);
    const MercatorPosition* points = from.points.data();
    const std::size_t count = from.points.size();
    // When the route goes on, what is left of the item is measured from the position to the end of
    // its polyline. Otherwise it is the item's distance to the destination less the distance
    // already covered from its start.
    const int64_t left = goesOn != nullptr
                             ? distanceToPolylineEnd(pass.position, points, count)
                             : int64_t{from.distanceToDestination} -
                                   distanceFromPolylineStart(pass.position, points, count);
    // The min keeps the remainder no longer than the item itself.
    remaining = std::min(length, left);
    // The time left is pro rata: 200 m taking 20 s with 50 m left gives 5 s. A zero length or
    // duration gives 0 and avoids dividing by zero.
    remainingTime = duration != 0 && length != 0 ? duration * remaining / length : 0;
    if (goesOn != nullptr) {
      remaining += goesOn->distanceToDestination;
      remainingTime += goesOn->timeToDestination;
    }
  }
  info.distanceToDestination = clampToInt(remaining);
  info.timeToDestination = clampToInt(remainingTime);
  // The part of the route beyond the maneuver item is subtracted to leave the distance to the
  // maneuver.
  int64_t toManeuver = remaining - (after ? after->distanceToDestination : 0);
  // A negative result is replaced by the straight-line distance to the maneuver's first point, or
  // 0 when it has no points.
  if (toManeuver < 0) {
    toManeuver =
        maneuver.points.empty()
            ? 0
            : static_cast<int64_t>(mercatorDistanceMeters(pass.position, maneuver.points.front()));
  }
  info.distanceToManeuver = clampToInt(toManeuver);
  info.timeToManeuver = clampToInt(remainingTime - (after ? after->timeToDestination : 0));
}
