/*
 * Entry point of the crossing analysis: analyze stores the route and context, and every other
 * method reads these members, so it must run first. One of two destination-handling front ends
 * then falls through to classifyCrossing. That dispatcher tries, in order, items spanned by a
 * composed U-turn, a reversal on the same segment, flag-1 items, crossings without allowed roads,
 * motorway rules and ordinary rules. The helpers give bounds-checked item access, item lengths
 * from distance totals, and TurnAngle readings built on the stored context.
 */
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"

#include <algorithm>
#include <cstdint>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

constexpr int32_t kMotorway = 9;

// Consecutive items on the same tile whose segDir values differ in the lowest bit only, e.g. 4 and
// 5; classifyCrossing reads this as a U-turn.
bool sameSegmentReversed(const RouteItem& a, const RouteItem& b) {
  return a.tileId == b.tileId && (a.segDir ^ b.segDir) == 1;
}

}  // namespace

int32_t TsCrossingAnalyzer::analyze(std::size_t index, const TurnContext& context,
                                    bool simplifiedDestination) {
  // Without a route nothing is stored and no advice is given; the members keep whatever an earlier
  // call set.
  if (context.route == nullptr) {
    return kAdviceNone;
  }
  route = context.route;
  context_ = context;
  return simplifiedDestination ? classifySimplified(index) : classifyWithDestination(index);
}

RouteItem& TsCrossingAnalyzer::item(std::size_t i) const {
  return *route->items.at(i);
}

std::optional<int32_t> TsCrossingAnalyzer::lengthOf(std::size_t i) const {
  if (i + 1 >= route->items.size()) {
    return std::nullopt;
  }
  // Totals of a broken route may lie anywhere in the int range.
  const int64_t length = int64_t{item(i).distanceToDestination} - item(i + 1).distanceToDestination;
  // 1200 and 900 give 300; differences past the int32 range are clamped.
  return static_cast<int32_t>(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX));
}

TurnAngle TsCrossingAnalyzer::measureAt(std::size_t i, int32_t length) const {
  TurnAngle turn(context_);
  turn.measureAtItem(i, length);
  return turn;
}

TurnAngle TsCrossingAnalyzer::measureToAllowed(std::size_t i, std::size_t n, int32_t length) const {
  TurnAngle turn(context_);
  turn.measureToListedRoad(route->items.at(i), item(i + 1), n, TurnAngle::kAllowedList, length);
  return turn;
}

int32_t TsCrossingAnalyzer::classifySimplified(std::size_t i) {
  const RouteItem& current = item(i);
  if (current.isLegEnd()) {
    return current.isDestination() ? kAdviceDestination : kAdviceLast;
  }
  return classifyCrossing(i);
}

int32_t TsCrossingAnalyzer::classifyWithDestination(std::size_t i) {
  const RouteItem& current = item(i);
  if (current.isLegEnd()) {
    return current.isDestination() ? kAdviceDestinationStreet : kAdviceLast;
  }
  if (current.isDestination()) {
    return kAdviceDestinationStreet;
  }
  const RouteItem& next = item(i + 1);
  if (next.isDestination()) {
    if (next.hasAttributeFlag1()) {
      return kAdviceDestinationRoundabout;
    }
    // When the next item is the destination, going straight on there needs no advice.
    if (measureAt(i, 0).direction == kDirectionStraightAhead) {
      return kAdviceNone;
    }
  }
  return classifyCrossing(i);
}

int32_t TsCrossingAnalyzer::classifyCrossing(std::size_t i) {
  const RouteItem& current = item(i);
  const RouteItem& next = item(i + 1);
  // Set by findComposedUTurn on the items a U-turn spans.
  if (current.shortSegment != 0) {
    return kAdviceNone;
  }
  if (sameSegmentReversed(current, next)) {
    return kAdviceUTurn;
  }
  if (current.hasAttributeFlag1() || next.hasAttributeFlag1()) {
    return classifyRoundabout(i);
  }
  if (next.allowedCrossroads.empty()) {
    // With only other roads, negligible or slight turns stay silent, and anything sharper is a
    // crossing.
    if (next.otherCrossroads.empty() || measureAt(i, TurnAngle::kCrossingLength).isNegligible) {
      return kAdviceNone;
    }
    const int32_t direction = measureAt(i, 0).direction;
    return direction == kDirectionStraightAhead || direction == kDirectionSlightRight ||
                   direction == kDirectionSlightLeft
               ? kAdviceNone
               : kAdviceCrossing;
  }
  if (current.getOsmType() == kMotorway || next.getOsmType() == kMotorway) {
    return classifyMotorway(i);
  }
  return classifyOrdinary(i);
}

int32_t TsCrossingAnalyzer::classifyRoundabout(std::size_t i) const {
  // Reached when either item has flag 1; advice comes only where current has it and next does not,
  // so once per run of flag-1 items.
  return item(i + 1).hasAttributeFlag1() ? kAdviceNone : kAdviceRoundabout;
}
