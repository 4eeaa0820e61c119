/*
 * Turns one advised crossing into the angles of its picture, then into the descriptor the image
 * layer draws. The constructor gives U-turns, motorway forks and T-streets a fixed layout and
 * passes roundabouts to buildRoundabout. For every other type it measures the route and each
 * listed road with TurnAngle, and spread then moves near roads apart. crossingDescriptorOf only
 * converts the finished angles.
 */
#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"

#include <cstdlib>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Roads drawn nearer than this to each other are moved apart.
constexpr int32_t kNearAngle = 30;
// Below this a fork's route is drawn straight on.
constexpr int32_t kStraightFork = 5;
constexpr int32_t kForkAngle = 45;

}  // namespace

TsVisualAdvice::TsVisualAdvice(const AdviceInfo& info, std::size_t index,
                               const TurnContext& context)
    : adviceType(info.type), route(context.route) {
  const bool toTheRight =
      info.direction == kDirectionSlightRight || info.direction == kDirectionRight;
  switch (info.type) {
    case kAdviceDestination:
    case kAdviceDestinationStreet:
    case kAdviceLast:
    case kAdviceDestinationRoundabout:
    case kAdviceCarryStraight:
      break;
    case kAdviceUTurn:
      // -180 under right-hand traffic, which crossingDescriptorOf reads as a U-turn to the left.
      routeAngle = context.route->items.at(index)->isRightHandTraffic() ? -180 : 180;
      break;
    case kAdviceMotorwayExit:
    case kAdviceMotorwayLink:
      // The carriageway going on straight is the one allowed road.
      routeAngle = toTheRight ? kForkAngle : -kForkAngle;
      allowedAngles = {0};
      break;
    case kAdviceRoundabout:
      buildRoundabout(index, context);
      break;
    case kAdviceTStreet:
      // Slight right counts as left here; the other arm is drawn opposite the route.
      routeAngle = info.direction == kDirectionRight ? 90 : -90;
      allowedAngles = {-routeAngle};
      break;
    default:
      buildCrossing(index, context);
      break;
  }
}

void TsVisualAdvice::buildCrossing(std::size_t index, const TurnContext& context) {
  const auto& items = context.route->items;
  TurnAngle turn(context);
  turn.measureAtItem(index, TurnAngle::kCrossingLength);
  routeAngle = turn.angle;
  // at() raises std::out_of_range when index is the route's last item.
  const std::shared_ptr<RouteItem>& next = items.at(index + 1);
  const auto addAngles = [&](std::size_t count, int32_t listKind, std::vector<int32_t>& angles) {
    for (std::size_t n = 0; n < count; ++n) {
      TurnAngle road(context);
      road.measureToListedRoad(items[index], *next, n, listKind, TurnAngle::kCrossingLength);
      // classify sets valid only when there are angle intervals, so without them both lists stay
      // empty.
      if (road.valid) {
        angles.push_back(road.angle);
      }
    }
  };
  addAngles(next->allowedCrossroads.size(), TurnAngle::kAllowedList, allowedAngles);
  addAngles(next->otherCrossroads.size(), 0, forbiddenAngles);
  spread(context.angleIntervals);
}

void TsVisualAdvice::spread(const std::vector<AngleInterval>* angleIntervals) {
  if (allowedAngles.size() == 1) {
    int32_t& branch = allowedAngles.front();
    if (angleIntervals == nullptr || !isBifurcationAngle(*angleIntervals, routeAngle) ||
        !isBifurcationAngle(*angleIntervals, branch)) {
      return;
    }
    // Reached only when both roads fall in a bifurcation interval. Route 3, branch 20: the route
    // is drawn at 0 and the branch at 45. Route 10, branch 12: -30 and 30.
    const bool routeLeftOfBranch = routeAngle < branch;
    if (std::abs(routeAngle) < std::abs(branch) && std::abs(routeAngle) < kStraightFork) {
      routeAngle = 0;
      branch = routeLeftOfBranch ? kForkAngle : -kForkAngle;
    } else {
      routeAngle = routeLeftOfBranch ? -kNearAngle : kNearAngle;
      branch = -routeAngle;
    }
    return;
  }
  const int32_t routeMagnitude = std::abs(routeAngle);
  bool anyNear = false;
  // Keeping size() means no allowed road lies nearer straight than the route; a tie in magnitude
  // goes to the later road.
  std::size_t nearest = allowedAngles.size();
  for (std::size_t i = 0; i < allowedAngles.size(); ++i) {
    const int32_t magnitude = std::abs(allowedAngles[i]);
    anyNear = anyNear || magnitude < kNearAngle;
    if (magnitude < kNearAngle && magnitude < routeMagnitude &&
        (nearest == allowedAngles.size() || magnitude <= std::abs(allowedAngles[nearest]))) {
      nearest = i;
    }
  }
  // An empty allowed list also returns here.
  if (routeMagnitude >= kNearAngle || !anyNear) {
    return;
  }
  if (nearest == allowedAngles.size()) {
    routeAngle = 0;
  } else {
    // Route 10, allowed {5, 20}: the route goes to 40, the 5 is drawn at 0, and the 20, within 30
    // of the old 10, goes to 50.
    routeAngle += routeAngle >= 0 ? kNearAngle : -kNearAngle;
  }
  for (std::size_t i = 0; i < allowedAngles.size(); ++i) {
    int32_t& angle = allowedAngles[i];
    if (i == nearest) {
      angle = 0;
    } else if (std::abs(angle) < kNearAngle &&
               std::abs(std::abs(angle) - routeMagnitude) < kNearAngle) {
      // A near road at exactly 0 goes to -30; forbidden roads never move.
      angle += angle > 0 ? kNearAngle : -kNearAngle;
    }
  }
}

VXCrossingDescriptor crossingDescriptorOf(const TsVisualAdvice& visualAdvice) {
  // A right turn of 90 becomes 0, and a left turn of -90 becomes 180.
  const auto direction = [](int32_t angle) { return 90.0f - static_cast<float>(angle); };
  VXCrossingDescriptor crossing;
  if (visualAdvice.adviceType == TsVisualAdvice::kUTurnAdvice) {
    crossing.crossingType = VXCrossingDescriptor::kUTurn;
    crossing.turnToRight = visualAdvice.routeAngle > 0;
  } else if (visualAdvice.adviceType == TsVisualAdvice::kRoundaboutAdvice) {
    crossing.crossingType = VXCrossingDescriptor::kRoundabout;
    crossing.directionUK = !visualAdvice.rightHandTraffic;
  }
  crossing.routeAngle = direction(visualAdvice.routeAngle);
  for (const int32_t angle : visualAdvice.allowedAngles) {
    crossing.allowedRoutesAngles.push_back(direction(angle));
  }
  for (const int32_t angle : visualAdvice.forbiddenAngles) {
    crossing.forbiddenRoutesAngles.push_back(direction(angle));
  }
  return crossing;
}
