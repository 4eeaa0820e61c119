/*
 * Numbers the exit a route takes from a roundabout. It walks back from the maneuver item over
 * consecutive items with attribute flag 1 and asks of each whether another allowed road leaves at
 * its start. Each such item adds one to a starting count of 1.
 */
#include "shared/vxcc/advice/RoundaboutExits.h"

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

constexpr int32_t kSlipRoad = 12;

}  // namespace

bool hasExitAtStart(const RouteItem& roundaboutItem, const TurnContext& context) {
  const auto& roads = roundaboutItem.allowedCrossroads;
  for (auto each = roads.rbegin(); each != roads.rend(); ++each) {
    const Crossroad& road = **each;
    if (road.getOsmType() == kSlipRoad || road.hasAttributeFlag1()) {
      continue;
    }
    TurnAngle turn(context);
    turn.measureRoundaboutExit(roundaboutItem, road);
    if (!turn.valid) {
      continue;
    }
    // Which sign counts as the outer side depends on the traffic's hand: negative in right-hand
    // traffic, positive in left-hand traffic.
    const bool outerSide = roundaboutItem.isRightHandTraffic() ? turn.angle < 0 : turn.angle > 0;
    if (outerSide) {
      return road.firstPoint.x != 0 || road.firstPoint.y != 0;
    }
  }
  return false;
}

int32_t countRoundaboutExit(std::size_t maneuverIndex, const TurnContext& context) {
  const auto& items = context.route->items;
  int32_t exit = 1;
  // i runs from maneuverIndex down to 0 and stops at the first item without flag 1, so a maneuver
  // item without it gives exit 1.
  for (std::size_t i = maneuverIndex + 1; i-- > 0;) {
    if (i >= items.size() || !items[i]->hasAttributeFlag1()) {
      break;
    }
    if (hasExitAtStart(*items[i], context)) {
      ++exit;
    }
  }
  return exit;
}
