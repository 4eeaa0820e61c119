// A U-turn across a divided road made of several turns: the route turns to the oncoming
// side, crosses over within a few metres and comes back along the other carriageway.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// The turns of one U-turn lie within this many metres of its first crossing over.
constexpr int32_t kUTurnReach = 60;
// Headings of the two carriageways this far apart, in degrees, run opposite ways.
constexpr float kOppositeLow = 150.0f;
constexpr float kOppositeHigh = 200.0f;
// A turn back the other way of at least this many degrees ends the walk.
constexpr int32_t kTurnBack = 25;

// The heading of the item driven backwards; none for a polyline without length.
std::optional<float> backwardHeading(const RouteItem& item) {
  if (item.points.size() < 2 || item.points.front() == item.points.back()) {
    return std::nullopt;
  }
  return headingDegrees(item.points.back(), item.points.front());
}

}  // namespace

std::optional<std::size_t> TsCrossingAnalyzer::findComposedUTurn(const TurnAngle& r120,
                                                                 std::size_t current) {
  const RouteItem& first = item(current);
  const bool oncomingSide = first.isRightHandTraffic() ? r120.angle < 0 : r120.angle > 0;
  if (!oncomingSide || !first.isOneWayRoad() || r120.direction == kDirectionStraightAhead ||
      context_.angleIntervals == nullptr) {
    return std::nullopt;
  }
  int64_t sum = r120.angle;
  const std::optional<float> h0 = backwardHeading(first);
  const std::size_t next = current + 1;
  const RouteItem& nextItem = item(next);
  const std::size_t count = route->items.size();
  for (std::size_t k = next; k + 1 < count; ++k) {
    const int64_t reach =
        k == next && nextItem.isLegEnd()
            ? nextItem.distanceToDestination
            : int64_t{nextItem.distanceToDestination} - item(k + 1).distanceToDestination;
    if (reach > kUTurnReach) {
      return std::nullopt;
    }
    const TurnAngle turn = measureAt(k, TurnAngle::kCrossingLength);
    if (turn.valid) {
      sum += turn.angle;
    }
    const RouteItem& after = item(k + 1);
    const auto sumAngle = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    if (after.isOneWayRoad() &&
        directionForAngle(*context_.angleIntervals, sumAngle) == kDirectionUTurn) {
      if (int64_t{nextItem.distanceToDestination} - after.distanceToDestination > kUTurnReach) {
        return std::nullopt;
      }
      const std::optional<float> hS = backwardHeading(after);
      if (h0 && hS) {
        const float apart = std::abs(*h0 - *hS);
        if (apart < kOppositeLow || apart > kOppositeHigh) {
          return std::nullopt;
        }
        for (std::size_t marked = next; marked <= k; ++marked) {
          item(marked).shortSegment = 1;
        }
        return k;
      }
    }
    if (turn.angle >= kTurnBack) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}
