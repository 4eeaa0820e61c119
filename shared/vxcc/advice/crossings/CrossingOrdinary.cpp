// The crossing rules of ordinary roads, in order: links, short items of one street,
// composed U-turns, plain continuations, one street going on, several roads, one other
// road, and the decision by road ranks and angles.

#include <cstdlib>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/crossings/RoadRank.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

constexpr int32_t kMotorway = 9;
constexpr int32_t kLink = 10;
constexpr int32_t kMainRoad = 13;
constexpr int32_t kMotorwayLink = 24;
// Lengths of the two measurements: over 120 m, and the segments at the crossing alone.
constexpr int32_t kLongView = 120;
constexpr int32_t kNearView = 0;
constexpr int32_t kTurnView = 60;

bool straight(const TurnAngle& turn) {
  return turn.direction == kDirectionStraightAhead;
}

// Equal only when both are present.
bool sameText(const std::string& a, const std::string& b) {
  return !a.empty() && a == b;
}
bool differentText(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && a != b;
}

bool sameStreet(const RouteItem& a, const RouteItem& b) {
  return sameText(a.name, b.name) || sameText(a.ref, b.ref);
}

bool isMotorwayOrLink(int32_t type) {
  return type == kMotorway || type == kMotorwayLink;
}

}  // namespace

// Measures each road with the near view, last first, and stops at the first valid fork reading;
// without allowedOnly the other roads are tried after the allowed ones.
bool TsCrossingAnalyzer::hasBifurcationRoad(std::size_t current, bool allowedOnly) const {
  const std::shared_ptr<RouteItem>& incoming = route->items.at(current);
  const RouteItem& next = item(current + 1);
  const auto inFork = [&](const std::vector<std::shared_ptr<Crossroad>>& roads) {
    for (auto road = roads.rbegin(); road != roads.rend(); ++road) {
      TurnAngle turn(context_);
      turn.measureToRoad(incoming, next, **road, kNearView);
      if (turn.valid && turn.isBifurcation) {
        return true;
      }
    }
    return false;
  };
  return inFork(next.allowedCrossroads) || (!allowedOnly && inFork(next.otherCrossroads));
}

// Returns at the first rule that decides, so their order matters; from a0 on, next needs at least
// one allowed road.
int32_t TsCrossingAnalyzer::classifyOrdinary(std::size_t i) {
  const std::shared_ptr<RouteItem>& currentHandle = route->items.at(i);
  const std::shared_ptr<RouteItem>& nextHandle = route->items.at(i + 1);
  const RouteItem& current = *currentHandle;
  const RouteItem& next = *nextHandle;
  const auto& allowed = next.allowedCrossroads;
  const std::size_t count = route->items.size();
  // r0 reads the route only from the segments at the crossing, r120 over 120 m; many rules compare
  // the two.
  const TurnAngle r0 = measureAt(i, kNearView);
  const TurnAngle r120 = measureAt(i, kLongView);
  const int32_t currentType = current.getOsmType();

  // Links between links and motorways.
  if (next.getOsmType() == kLink && (currentType == kLink || currentType == kMotorwayLink) &&
      !allowed.empty()) {
    const int32_t firstType = allowed.front()->getOsmType();
    if (firstType == kLink || firstType == kMotorwayLink || firstType == kMainRoad) {
      if (!straight(r120)) {
        return kAdviceMotorwayLink;
      }
      // Straight on while the first allowed road turns off by more than 60 degrees either way: no
      // advice.
      if (std::abs(measureToAllowed(i, 0, TurnAngle::kCrossingLength).angle) > 60) {
        return kAdviceNone;
      }
      return isObviousContinuation(currentHandle, nextHandle, kLongView) ? kAdviceNone
                                                                         : kAdviceMotorwayLink;
    }
  }

  // A short next item of the same street. Without an item after it the next item has no
  // length of its own, and the rule does not apply.
  const std::optional<int32_t> nextLength = lengthOf(i + 1);
  if (!next.isLegEnd() && nextLength && *nextLength < context_.crossingDistance &&
      sameStreet(current, next) && straight(r0) &&
      isObviousContinuation(currentHandle, nextHandle, *nextLength)) {
    return kAdviceNone;
  }

  // A short next item straight through.
  const int32_t d = nextLength.value_or(next.distanceToDestination);
  if (d < context_.crossingDistance) {
    const TurnAngle throughNext = measureAt(i, d);
    if (straight(r0) && straight(throughNext) && i + 2 < count &&
        !item(i + 2).allowedCrossroads.empty()) {
      // Two tiers: within 9 degrees an obvious continuation is enough; up to 14 degrees, no
      // allowed road may also outrank next.
      if (std::abs(r0.angle) <= 9 && isObviousContinuation(currentHandle, nextHandle, 0)) {
        return kAdviceNone;
      }
      if (std::abs(r0.angle) <= 14 && isObviousContinuation(currentHandle, nextHandle, 0) &&
          noAllowedRoadOutranks(next)) {
        return kAdviceNone;
      }
    }
  }

  // A found U-turn also marks the items it spans as short segments, so classifyCrossing gives them
  // no advice later.
  if (findComposedUTurn(r120, i)) {
    return kAdviceUTurn;
  }

  if (straight(r0) && straight(r120) && std::abs(r120.angle) <= 14 &&
      isObviousContinuation(currentHandle, nextHandle, kLongView)) {
    return kAdviceNone;
  }

  const TurnAngle a0 = measureToAllowed(i, 0, TurnAngle::kCrossingLength);

  if (sameStreet(current, next)) {
    if (straight(r120) && isObviousContinuation(currentHandle, nextHandle, kLongView)) {
      return kAdviceNone;
    }
    if (straight(r0) && isObviousContinuation(currentHandle, nextHandle, kNearView)) {
      return kAdviceNone;
    }
  }

  // With two or more alternatives any turn needs advice; straight on needs it only if an allowed
  // road reads as a fork.
  if (allowed.size() >= 2) {
    if (!straight(r120)) {
      return kAdviceCrossing;
    }
    return hasBifurcationRoad(i, true) ? kAdviceCrossing : kAdviceNone;
  }

  // One other road that may be taken, B; a0 is its angle 60 m along it.
  const Crossroad& b = *allowed.at(0);
  const int32_t bType = b.getOsmType();
  // Staying straight on motorway-type roads while B, a lesser road, leaves at a greater angle than
  // the route needs no advice.
  if (straight(r120) && isMotorwayOrLink(currentType) && isMotorwayOrLink(next.getOsmType()) &&
      bType != kMotorway && bType != kMainRoad && bType != kMotorwayLink && a0.angle > r120.angle) {
    return kAdviceNone;
  }
  // r0 = 10, r120 = 5 and a0 = 20 pass all three bounds (10 ≤ 45, 5 ≤ 14, 15 ≤ 19), so with the
  // same ref, or the same name and no ref, the route keeps its road silently.
  if (std::abs(r0.angle) <= 45 && std::abs(r0.angle - r120.angle) <= 14 &&
      std::abs(a0.angle - r120.angle) <= 19 &&
      (sameText(current.ref, next.ref) ||
       (sameText(current.name, next.name) && current.ref.empty()))) {
    return kAdviceNone;
  }

  // The ranks of the roads, then the angles, decide.
  const int32_t hB = roadRank(bType);
  const int32_t hC = roadRank(currentType);
  const int32_t hN = roadRank(next.getOsmType());
  // Ranks above 6 belong exactly to the types that are not rank-listed, so B is a minor road here.
  if (hB > 6 && noAllowedRoadOutranks(next) && straight(r0) && std::abs(r120.angle) < 10) {
    return kAdviceNone;
  }
  if (!r120.valid || !a0.valid) {
    return kAdviceCrossing;
  }
  // A T street applies only when no other road exists and the route and B lie more than 45 degrees
  // apart.
  if (r120.isTStreet && a0.isTStreet && next.otherCrossroads.empty() &&
      std::abs(r120.angle - a0.angle) > 45) {
    return kAdviceTStreet;
  }
  // Both read as a fork; a smaller rank number is more important, so hC < hB means the current
  // road outranks B.
  if (r120.isBifurcation && a0.isBifurcation) {
    TurnAngle exit(context_);
    exit.measureRoundaboutExit(next, b);
    if (exit.isBifurcation) {
      if (hC < hB) {
        return kAdviceNone;
      }
      if (!straight(r120)) {
        return kAdviceCrossing;
      }
      if (!straight(a0) || std::abs(r120.angle) < std::abs(a0.angle)) {
        return kAdviceNone;
      }
      return kAdviceCrossing;
    }
    if (!straight(a0) && hC < hB && hB > 5) {
      return kAdviceNone;
    }
    // No advice only when current and B share a rank, the route is straight both near and far,
    // current is neither type 24 nor 13, a link does not meet a link B, and the route angle is
    // below B's.
    if (hC != hB || (currentType == kLink && (bType == kLink || !straight(r120))) ||
        (currentType != kLink && !straight(r120)) || !straight(r0) ||
        currentType == kMotorwayLink || currentType == kMainRoad || r120.angle >= a0.angle) {
      return kAdviceCrossing;
    }
    return kAdviceNone;
  }
  if (r120.isBifurcation) {
    // Advice when B outranks a non-motorway next, or when next outranks a current road ranked 6 or
    // worse.
    if ((next.getOsmType() != kMotorway && hN > hB) || (hC >= 6 && hC > hN)) {
      return kAdviceCrossing;
    }
    if (std::abs(r120.angle - r0.angle) >= 46 &&
        (differentText(current.ref, next.ref) || differentText(current.name, next.name))) {
      return kAdviceCrossing;
    }
    if ((hB > hN && !hasBifurcationRoad(i, true)) || straight(r120)) {
      return kAdviceNone;
    }
    TurnAngle turn(context_);
    turn.measureBetween(currentHandle, nextHandle, kTurnView);
    return straight(turn) ? kAdviceNone : kAdviceCrossing;
  }
  // Opposite sides or a zero angle give a product below 1: r120 = 30 and a0 = -40 give -1200; 64
  // bits keep the product from overflowing.
  if (static_cast<int64_t>(r120.angle) * a0.angle < 1) {
    return kAdviceCrossing;
  }
  TurnAngle toB(context_);
  toB.measureToRoad(currentHandle, next, b, kNearView);
  // On the same side, no advice only when the route forks at the crossing while B, read the same
  // way, does not.
  return r0.isBifurcation && !toB.isBifurcation ? kAdviceNone : kAdviceCrossing;
}
