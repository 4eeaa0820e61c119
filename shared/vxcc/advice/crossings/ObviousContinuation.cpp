// Whether a route that runs straight on needs no advice: no allowed road there could be
// taken for the route's own way. The sides are mirrored on left-hand-traffic roads.

#include <cstdlib>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Whether a straight road at angle a competes with the route at angle r.
bool competes(int32_t a, int32_t r, bool rightHandTraffic) {
  const int32_t absA = std::abs(a);
  const int32_t absR = std::abs(r);
  const bool bothNegative = a < 0 && r < 0;
  if (absR >= 4 && absR <= 10 && absA <= 14 && std::abs(absR - absA) < 20) {
    return true;
  }
  if (rightHandTraffic) {
    if (r >= 0 && r <= 3 && a < -9) {
      return false;
    }
    if ((!bothNegative && (a < r || absR - absA > 10)) ||
        (a >= 0 && r >= 0 && std::abs(a - r) < 5) || (a <= 0 && r <= 0 && (a > r || r - a < 5))) {
      return true;
    }
    return a >= 0 && a <= 10 && !(a > r && std::abs(a - r) < 16);
  }
  if (r >= -3 && r <= 0 && a > 9) {
    return false;
  }
  if ((bothNegative && a < r) || (!bothNegative && (a > r || absR - absA > 10))) {
    return true;
  }
  return a >= -10 && a <= 0 && (a > r || (a < r && std::abs(a - r) > 15));
}

}  // namespace

bool TsCrossingAnalyzer::isObviousContinuation(const std::shared_ptr<RouteItem>& incoming,
                                               const std::shared_ptr<RouteItem>& outgoing,
                                               int32_t length) const {
  TurnAngle turn(context_);
  turn.measureBetween(incoming, outgoing, length);
  if (turn.valid && turn.direction != kDirectionStraightAhead) {
    return false;
  }
  const auto& roads = outgoing->allowedCrossroads;
  for (auto road = roads.rbegin(); road != roads.rend(); ++road) {
    TurnAngle other(context_);
    other.measureToRoad(incoming, *outgoing, **road, length);
    if (!turn.valid || !other.valid || turn.direction != kDirectionStraightAhead ||
        other.direction != kDirectionStraightAhead) {
      continue;
    }
    const int32_t a = other.angle;
    const int32_t r = turn.angle;
    if (std::abs(a) + std::abs(r) >= 26 && static_cast<int64_t>(a) * r <= -1 && std::abs(r) > 15) {
      return false;
    }
    if (competes(a, r, outgoing->isRightHandTraffic())) {
      return false;
    }
  }
  return true;
}
