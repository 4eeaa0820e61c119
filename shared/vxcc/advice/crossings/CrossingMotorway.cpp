// The crossing rules where a motorway takes part: entering it, staying on it past a
// link or a fork, and leaving it.

#include <algorithm>
#include <cstdlib>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/crossings/RoadRank.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

constexpr int32_t kMotorway = 9;
constexpr int32_t kMotorwayLink = 24;
constexpr int32_t kMotorwayJoin = 25;
constexpr int32_t kSlipRoad = 21;
// Road and angle measured this far apart in magnitude are not a fork of the motorway.
constexpr int32_t kFarApart = 100;

bool isLinkBetweenMotorways(int32_t type) {
  return type == kMotorwayLink || type == kMotorwayJoin;
}

bool straight(const TurnAngle& turn) {
  return turn.direction == kDirectionStraightAhead;
}

bool isOnlyMinorBranch(const RouteItem& next) {
  return next.allowedCrossroads.size() == 1 && next.allowedCrossroads.front()->hasAttributeFlag14();
}

// Signs are ignored: c = 5 and e = -120 give 115, which is far apart.
bool farApart(const TurnAngle& c, const TurnAngle& e) {
  return std::abs(std::abs(c.angle) - std::abs(e.angle)) > kFarApart;
}

}  // namespace

// Needs at least one allowed road on the next item, as allowed.at(0) throws otherwise;
// classifyCrossing calls it only then.
int32_t TsCrossingAnalyzer::classifyMotorway(std::size_t i) {
  const RouteItem& current = item(i);
  const RouteItem& next = item(i + 1);
  const auto& allowed = next.allowedCrossroads;
  if (current.getOsmType() != kMotorway) {
    if (isSameMotorwayLink(i)) {
      return kAdviceNone;
    }
    // Otherwise entry advice is given only when the first allowed road has a rank-listed type.
    return isRankListed(allowed.at(0)->getOsmType()) ? kAdviceMotorwayEnter : kAdviceNone;
  }
  if (next.getOsmType() == kMotorway) {
    if (const int32_t fork = classifyMotorwayFork(i); fork != kAdviceNone) {
      return fork;
    }
    const TurnAngle c = measureAt(i, TurnAngle::kCrossingLength);
    TurnAngle e(context_);
    e.measureToRoad(route->items.at(i), next, *allowed.at(0), 0);
    const int32_t firstType = allowed.front()->getOsmType();
    // Any of these makes the first allowed road no real alternative: a lone flag-14 branch, a
    // straight route with a far-off alternative, an unlisted or type-21 alternative, or a straight
    // route beside a non-motorway.
    if (isOnlyMinorBranch(next) || (straight(c) && farApart(c, e)) || !isRankListed(firstType) ||
        firstType == kSlipRoad || (straight(c) && firstType != kMotorway)) {
      return kAdviceNone;
    }
    if (allowed.size() == 2 && straight(c)) {
      const TurnAngle f = measureToAllowed(i, 1, TurnAngle::kCrossingLength);
      const int32_t low = std::min(e.angle, f.angle);
      const int32_t high = std::max(e.angle, f.angle);
      // The route angle must lie strictly between the two alternatives' angles: e = -20, f = 25
      // and c = 3 give kAdviceStraight, while c equal to either bound does not.
      if (low < c.angle && c.angle < high) {
        return kAdviceStraight;
      }
    }
    // Link advice is given only when the first alternative lies on the link side: below the
    // route's angle in right-hand traffic, above it in left-hand traffic.
    const bool linkSide = current.isRightHandTraffic() ? e.angle < c.angle : c.angle < e.angle;
    return linkSide ? kAdviceMotorwayLink : kAdviceNone;
  }
  const std::size_t count = route->items.size();
  // Past further category-2 items other than type 21, category 0 gives link and category 1 gives
  // exit; any other category falls through.
  if (roadCategory(next.getOsmType()) == 2 && next.getOsmType() != kSlipRoad && i + 2 < count) {
    std::size_t k = i + 2;
    while (k < count && roadCategory(item(k).getOsmType()) == 2 &&
           item(k).getOsmType() != kSlipRoad) {
      ++k;
    }
    if (k < count) {
      const int32_t category = roadCategory(item(k).getOsmType());
      if (category == 0) {
        return kAdviceMotorwayLink;
      }
      if (category == 1) {
        return kAdviceMotorwayExit;
      }
    }
  }
  // Exit when every allowed road is a motorway or carries flag 14.
  bool onlyMotorwaysOrMinor = true;
  for (auto road = allowed.rbegin(); road != allowed.rend(); ++road) {
    onlyMotorwaysOrMinor = onlyMotorwaysOrMinor &&
                           ((*road)->getOsmType() == kMotorway || (*road)->hasAttributeFlag14());
  }
  if (onlyMotorwaysOrMinor) {
    return kAdviceMotorwayExit;
  }
  // Otherwise the ordinary rules apply, unless next is the last item, where destination-street
  // advice is given.
  return i + 2 < count ? classifyOrdinary(i) : kAdviceDestinationStreet;
}

// True when the run of type 24/25 items around i is bounded by motorway items sharing a non-empty
// ref; the walks stop at the first and last items, which are then compared themselves.
bool TsCrossingAnalyzer::isSameMotorwayLink(std::size_t i) const {
  if (!isLinkBetweenMotorways(item(i).getOsmType())) {
    return false;
  }
  std::size_t back = i == 0 ? 0 : i - 1;
  while (back > 0 && isLinkBetweenMotorways(item(back).getOsmType())) {
    --back;
  }
  std::size_t ahead = i;
  const std::size_t last = route->items.size() - 1;
  while (ahead < last && isLinkBetweenMotorways(item(ahead).getOsmType())) {
    ++ahead;
  }
  const RouteItem& before = item(back);
  const RouteItem& after = item(ahead);
  return before.getOsmType() == kMotorway && after.getOsmType() == kMotorway &&
         !before.ref.empty() && before.ref == after.ref;
}

// Some allowed road must be a motorway; equal zero angles, or a straight route with a far-off
// first alternative, also rule the advice out.
int32_t TsCrossingAnalyzer::classifyMotorwayFork(std::size_t i) const {
  const RouteItem& next = item(i + 1);
  const auto& allowed = next.allowedCrossroads;
  bool anyMotorway = false;
  for (auto road = allowed.rbegin(); road != allowed.rend(); ++road) {
    anyMotorway = anyMotorway || (*road)->getOsmType() == kMotorway;
  }
  if (isOnlyMinorBranch(next) || !anyMotorway) {
    return kAdviceNone;
  }
  const TurnAngle c = measureAt(i, TurnAngle::kCrossingLength);
  TurnAngle e(context_);
  e.measureToRoad(route->items.at(i), next, *allowed.front(), 0);
  if ((straight(c) && farApart(c, e)) || (c.angle == 0 && e.angle == 0)) {
    return kAdviceNone;
  }
  return kAdviceMotorwayCross;
}
