/*
 * Fills an AdviceInfo for one maneuver of the route being advised. describeManeuver first resets
 * the fields that only some maneuvers write. It then copies distances, times, announcement
 * distances and street texts from the route items, and may retype a motorway link or cross as an
 * exit. It hands the type to describeType, which settles side and direction for destinations,
 * motorway exits and roundabouts and passes every other type to describeTurn. Because describeTurn
 * can change the type to a U-turn, the exit number, motorway orientation and final type are
 * written only after describeType returns. A measurement that throws std::out_of_range makes
 * describeManeuver return false.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "shared/vxcc/advice/AdviceGeneratorPass.h"
#include "shared/vxcc/advice/RoundaboutExits.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/base/text/TextUtils.h"
#include "shared/vxcc/router/route/CRoute.h"

namespace {

constexpr int32_t kMotorway = 9;
// Metres over which a turn is measured on each side of its crossing.
constexpr int32_t kTurnView = 120;

// Subtracts in 64 bits and clamps to the int32 range, so values far apart saturate instead of
// wrapping: INT32_MAX minus -1 gives INT32_MAX.
int32_t difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} - b, INT32_MIN, INT32_MAX));
}

// Used only to compare distances, so no square root is taken.
int64_t squaredDistance(MercatorPosition a, MercatorPosition b) {
  const int64_t dx = int64_t{a.x} - b.x;
  const int64_t dy = int64_t{a.y} - b.y;
  return dx * dx + dy * dy;
}

// Whether the route's destination lies to the right of the maneuver item where the item
// comes nearest to it.
bool destinationOnRight(const CRoute& route, const RouteItem& item, const TurnContext& context) {
  const auto& points = item.points;
  // A single point gives no direction from which to take a side.
  if (points.size() < 2) {
    return false;
  }
  const MercatorPosition destination{route.destinationX, route.destinationY};
  std::size_t nearest = points.size() - 1;
  // Scans from the last point backwards with a strict comparison, so when two points are equally
  // near, the later one is kept.
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    if (squaredDistance(points[i], destination) < squaredDistance(points[nearest], destination)) {
      nearest = i;
    }
  }
  // The side is taken along the segment ending at the nearest point. When that point is the first,
  // the second point serves as the segment's other end.
  const std::size_t before = nearest == 0 ? 1 : nearest - 1;
  TurnAngle side(context);
  // A positive side angle counts as right, the same sign the turn code reads as a right turn.
  return side.sideAngle(points[before], points[nearest], destination) > 0;
}

// Forgets what only some maneuvers write, so that a description never keeps a value of
// the maneuver described before it into the same info.
void clearOptionalFields(AdviceInfo& info) {
  info.direction = kDirectionStraightAhead;
  info.roundaboutExit = 0;
  info.onRight = false;
  info.exitNumber.reset();
  info.orientation = 0;
  info.nextRoadClass = -1;
  info.nextReference.reset();
  info.nextStreetName.reset();
  info.nextRoadType = 0;
}

// An empty exit number becomes no text rather than an empty text.
AdviceText textOrNone(const std::string& text) {
  return text.empty() ? nullptr : std::make_shared<const std::string>(text);
}

}  // namespace

bool TsAdviceGenerator::describeManeuver(Pass& pass, int32_t fromIndex, int32_t maneuverIndex,
                                         int32_t& type, AdviceInfo& info) const {
  const auto& items = pass.route.items;
  // Both indices are checked before anything is written; when either is out of range, info is left
  // untouched.
  if (fromIndex < 0 || maneuverIndex < 0 || static_cast<std::size_t>(fromIndex) >= items.size() ||
      static_cast<std::size_t>(maneuverIndex) >= items.size()) {
    return false;
  }
  const auto m = static_cast<std::size_t>(maneuverIndex);
  const RouteItem& from = *items[static_cast<std::size_t>(fromIndex)];
  const RouteItem& maneuver = *items[m];
  // next is null when the maneuver is the route's last item, and every next-road field then keeps
  // its cleared value.
  const RouteItem* next = m + 1 < items.size() ? items[m + 1].get() : nullptr;
  const TsAdvisorConfiguration& configuration = *pass.voice.configuration;

  clearOptionalFields(info);
  info.type = type;
  info.maneuverIndex = maneuverIndex;
  info.combineMode = 0;
  info.maneuverRoadClass = static_cast<int32_t>(maneuver.getLevel());
  // The maneuver point is the last point of the maneuver item, or (0, 0) when the item has no
  // points.
  info.maneuverPoint = maneuver.points.empty() ? std::array<int32_t, 2>{0, 0}
                                               : std::array<int32_t, 2>{maneuver.points.back().x,
                                                                        maneuver.points.back().y};
  // The far, middle and near announcement distances come from the configuration for this type,
  // road category and urban setting; without an entry all three are 0.
  const std::array<int32_t, 3> places =
      configuration.getAdvicePlaces(type, roadCategory(maneuver.getOsmType()), maneuver.isUrban())
          .value_or(std::array<int32_t, 3>{0, 0, 0});
  info.farDistance = places[0];
  info.middleDistance = places[1];
  info.nearDistance = places[2];
  info.isUrban = maneuver.isUrban();
  info.announced = {false, false, false};
  info.distanceToDestination = from.distanceToDestination;
  info.timeToDestination = from.timeToDestination;
  // Both values are differences of the stored totals to the destination: 5400 m at the from item
  // and 3200 m at the maneuver give 2200 m.
  info.distanceToManeuver = difference(from.distanceToDestination, maneuver.distanceToDestination);
  info.timeToManeuver = difference(from.timeToDestination, maneuver.timeToDestination);
  info.streetName = streetName(pass.route, m, configuration, pass.texts);
  info.maneuverRoadType = maneuver.getOsmType();

  if (next != nullptr) {
    info.nextRoadClass = static_cast<int32_t>(next->getLevel());
    // Takes the first non-empty name among the up to four items after the maneuver, so an unnamed
    // stretch just after the turn does not leave the name empty.
    for (std::size_t k = m + 1; k <= m + 4 && k < items.size() && info.nextStreetName == nullptr;
         ++k) {
      info.nextStreetName = streetName(pass.route, k, configuration, pass.texts);
    }
    info.nextRoadType = next->getOsmType();
    // With text-to-speech the reference is taken as it stands; otherwise it is taken in the form
    // the sound files say.
    info.nextReference = roadReference(
        pass.route, m + 1, textToSpeech_ ? ReferenceForm::kPlain : ReferenceForm::kSpelled,
        configuration, pass.texts);
    // The type is passed by reference, so retyping it as a motorway exit here also changes it for
    // the caller.
    if (!next->exitNumber.empty() &&
        (type == kAdviceMotorwayLink || type == kAdviceMotorwayCross)) {
      type = kAdviceMotorwayExit;
    }
  }
  if (info.nextStreetName == nullptr &&
      (type == kAdviceDestination || type == kAdviceDestinationStreet || type == kAdviceLast)) {
    // The destination lies on the maneuver item itself: its street is the one reached.
    info.nextStreetName = info.streetName;
  }

  try {
    // describeType may change the type again, for example a turn that measures as a U-turn.
    describeType(pass, m, type, info);
  } catch (const std::out_of_range&) {
    // A measurement that reaches past the route's items leaves the maneuver undescribed.
    return false;
  }
  // Written after describeType so that it follows the final type.
  if (type == kAdviceMotorwayExit && next != nullptr) {
    info.exitNumber = textOrNone(next->exitNumber);
  }
  // The orientation is the attribute class of the first item of type kMotorway after the maneuver;
  // it stays 0 when no such item follows.
  if (type == kAdviceMotorwayEnter || type == kAdviceMotorwayLink || type == kAdviceMotorwayCross) {
    for (std::size_t k = m + 1; k < items.size(); ++k) {
      if (items[k]->getOsmType() == kMotorway) {
        info.orientation = static_cast<int32_t>(items[k]->getAttributeClass());
        break;
      }
    }
  }
  // A reference equal to the street name, ignoring case, is dropped so the same words are not
  // given twice.
  if (info.nextReference != nullptr && info.nextStreetName != nullptr &&
      equalIgnoringCase(*info.nextReference, *info.nextStreetName)) {
    info.nextReference.reset();
  }
  info.type = type;
  return true;
}

void TsAdviceGenerator::describeType(Pass& pass, std::size_t m, int32_t& type,
                                     AdviceInfo& info) const {
  const auto& items = pass.route.items;
  const RouteItem* next = m + 1 < items.size() ? items[m + 1].get() : nullptr;
  switch (type) {
    case kAdviceDestination:
    case kAdviceDestinationStreet:
    case kAdviceLast:
      // Destination types need only the side on which the destination lies.
      info.onRight = destinationOnRight(pass.route, *items[m], pass.turns);
      break;
    case kAdviceDestinationRoundabout:
    case kAdviceUTurn:
    case kAdviceNone:
    case kAdviceStraight:
      break;
    case kAdviceMotorwayExit: {
      // The exit is on the right when the route's angle at the crossing exceeds that of the first
      // allowed road of the next item. Without a next item, the branch keeps a fresh TurnAngle's
      // angle.
      TurnAngle route(pass.turns);
      route.measureAtItem(m, TurnAngle::kCrossingLength);
      TurnAngle branch(pass.turns);
      if (next != nullptr) {
        branch.measureToListedRoad(items[m], *next, 0, TurnAngle::kAllowedList,
                                   TurnAngle::kCrossingLength);
      }
      info.onRight = route.angle > branch.angle;
      info.direction = info.onRight ? kDirectionSlightRight : kDirectionSlightLeft;
      break;
    }
    case kAdviceRoundabout:
      // Counted back over the roundabout items that end at this maneuver.
      info.roundaboutExit = countRoundaboutExit(m, pass.turns);
      break;
    case kAdviceCarryStraight:
      info.direction = kDirectionStraightAhead;
      break;
    default:
      describeTurn(pass, m, type, info);
      break;
  }
}

void TsAdviceGenerator::describeTurn(Pass& pass, std::size_t m, int32_t& type,
                                     AdviceInfo& info) const {
  const auto& items = pass.route.items;
  TurnAngle turn(pass.turns);
  // The turn is measured over kTurnView metres on each side of the crossing.
  turn.measureAtItem(m, kTurnView);
  if (turn.direction == kDirectionUTurn) {
    type = kAdviceUTurn;
    // For integer angles, angle < 1 means 0 or below, which is treated as turning on the right.
    info.onRight = turn.angle < 1;
    return;
  }
  if (turn.direction != kDirectionStraightAhead) {
    info.direction = turn.direction;
    info.onRight = turn.angle > 0;
    return;
  }
  // A straight-ahead maneuver with no following item has no branches to compare against, so only
  // the angle's sign is set.
  if (m + 1 >= items.size()) {
    info.onRight = turn.angle > 0;
    return;
  }
  const RouteItem& next = *items[m + 1];
  const auto& roads = next.allowedCrossroads;
  // With exactly one allowed road, the side is judged against that branch.
  if (roads.size() == 1) {
    TurnAngle branch(pass.turns);
    branch.measureToListedRoad(items[m], next, 0, TurnAngle::kAllowedList, kTurnView);
    TurnAngle near(pass.turns);
    near.measureAtItem(m, TurnAngle::kCrossingLength);
    // If the crossing-length angle is below the branch's while the kTurnView angle reaches it, the
    // crossing-length measurement is used instead.
    if (near.angle < branch.angle && turn.angle >= branch.angle) {
      turn = near;
    }
    // Against a straight-ahead branch, the route is right when its angle is at least the branch's:
    // route 4 and branch 2 give slight right. Otherwise the sign of the route's own angle decides.
    const bool right =
        branch.direction == kDirectionStraightAhead ? turn.angle >= branch.angle : turn.angle > 0;
    info.direction = right ? kDirectionSlightRight : kDirectionSlightLeft;
    info.onRight = right;
    return;
  }
  // Holds the smallest absolute angle among the straight-ahead branches, and stays 360 while there
  // is none.
  int32_t straightest = 360;
  for (std::size_t n = roads.size(); n-- > 0;) {
    TurnAngle road(pass.turns);
    road.measureToListedRoad(items[m], next, n, TurnAngle::kAllowedList,
                             TurnAngle::kCrossingLength);
    if (road.direction == kDirectionStraightAhead) {
      straightest = std::min(straightest, std::abs(road.angle));
    }
  }
  const int32_t magnitude = std::abs(turn.angle);
  // The route becomes a slight turn when some straight-ahead branch is at least as straight as it
  // is. Branches at 5 and -12 with the route at -8 give 5 <= 8, slight left, while a route at 3
  // stays straight ahead. Both exactly 0 also stay straight.
  if (!(straightest == 0 && magnitude == 0) && straightest <= magnitude) {
    info.direction = turn.angle > 0 ? kDirectionSlightRight : kDirectionSlightLeft;
  }
  info.onRight = turn.angle > 0;
}
