/*
 * Measures the turn between two directions at a route crossing and classifies it by the advance's
 * angle intervals. Each measure finds two points per direction, either on route items through
 * referencePointsAlongItem or on a road through pointAlongRoad. headingDegrees turns each pair
 * into a heading, and turnBetween stores their whole-degree difference in the record. Most
 * measures then call classify, which fills the direction and the interval flags.
 */
#include "shared/vxcc/advice/crossings/TurnAngle.h"

#include <cmath>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Slightly below 180 / pi, as the angle configurations were tuned with.
constexpr double kDegreesPerRadian = 57.2957763671875;
// The other road's point that gives its direction, metres from the crossing.
constexpr int32_t kRoadProbeLength = 60;

}  // namespace

float headingDegrees(MercatorPosition from, MercatorPosition to) {
  const double dx = static_cast<double>(to.x) - static_cast<double>(from.x);
  const double dy = static_cast<double>(to.y) - static_cast<double>(from.y);
  // y grows southward, so the heading increases clockwise on the map.
  float degrees = static_cast<float>(std::atan2(dy, dx) * kDegreesPerRadian);
  if (degrees < 0.0f) {
    degrees += 360.0f;
  }
  return degrees;
}

int32_t turnBetween(MercatorPosition a1, MercatorPosition b1, MercatorPosition a2,
                    MercatorPosition b2) {
  // Both headings lie in [0, 360], so the difference converts without overflow.
  auto turn = static_cast<int32_t>(headingDegrees(a2, b2) - headingDegrees(a1, b1));
  // Truncation comes before the wrap: headings 350 then 10 give -340, wrapped to 20; -180 becomes
  // 180.
  if (turn < -179) {
    turn += 360;
  } else if (turn > 180) {
    turn -= 360;
  }
  return turn;
}

void TurnAngle::measureBetween(std::shared_ptr<RouteItem> incoming,
                               std::shared_ptr<RouteItem> outgoing, int32_t length) {
  MercatorPosition behind{0, 0};
  MercatorPosition crossing{0, 0};
  // The parameters are copies, so the walk's change of item stays inside this call.
  referencePointsAlongItem(*this, incoming, behind, crossing, true, length);
  MercatorPosition start{0, 0};
  MercatorPosition ahead{0, 0};
  referencePointsAlongItem(*this, outgoing, start, ahead, false, length);
  angle = 0;
  // Without an incoming direction the record is marked invalid and left unclassified; an empty
  // polyline gives (0, 0) for both points and lands here.
  if (behind == crossing) {
    valid = false;
    return;
  }
  // An outgoing item without length counts as straight on, angle 0, and is still classified.
  if (start != ahead) {
    angle = turnBetween(behind, crossing, start, ahead);
  }
  classify();
}

void TurnAngle::measureAtItem(std::size_t index, int32_t length) {
  const auto& items = context.route->items;
  measureBetween(items.at(index), items.at(index + 1), length);
}

void TurnAngle::measureToRoad(std::shared_ptr<RouteItem> incoming, const RouteItem& outgoing,
                              const Crossroad& road, int32_t length) {
  MercatorPosition behind{0, 0};
  MercatorPosition crossing{0, 0};
  referencePointsAlongItem(*this, incoming, behind, crossing, true, length);
  // An empty outgoing item starts the road's direction at the crossing itself.
  const MercatorPosition start = outgoing.points.empty() ? crossing : outgoing.points.front();
  MercatorPosition far = road.firstPoint;
  // kCrossingLength is nonzero too, so only a length of 0 keeps the road's reference point.
  if (length != 0) {
    pointAlongRoad(far, road, kRoadProbeLength);
  }
  angle = turnBetween(behind, crossing, start, far);
  classify();
}

void TurnAngle::measureToListedRoad(std::shared_ptr<RouteItem> incoming, const RouteItem& outgoing,
                                    std::size_t n, int32_t listKind, int32_t length) {
  const auto& roads =
      listKind == kAllowedList ? outgoing.allowedCrossroads : outgoing.otherCrossroads;
  // Leaves the record as it was, so a fresh record stays invalid.
  if (roads.empty()) {
    return;
  }
  measureToRoad(std::move(incoming), outgoing, *roads.at(n), length);
}

void TurnAngle::measureRoundaboutExit(const RouteItem& roundaboutItem, const Crossroad& road) {
  const auto& points = roundaboutItem.points;
  if (points.empty()) {
    valid = false;
    angle = 0;
    return;
  }
  const MercatorPosition first = points.front();
  // The first direction looks back from the item's second point to its first, where the road
  // leaves.
  const MercatorPosition second = points.size() > 1 ? points[1] : first;
  MercatorPosition far{0, 0};
  pointAlongRoad(far, road, kRoadProbeLength);
  angle = turnBetween(second, first, first, far);
  classify();
}

float TurnAngle::sideAngle(MercatorPosition p, MercatorPosition q, MercatorPosition r) {
  angle = turnBetween(p, q, q, r);
  return static_cast<float>(angle);
}

void TurnAngle::classify() {
  // Without intervals, valid keeps its old value.
  if (context.angleIntervals == nullptr) {
    return;
  }
  const auto& intervals = *context.angleIntervals;
  direction = directionForAngle(intervals, angle);
  isTStreet = isTStreetAngle(intervals, angle);
  isBifurcation = isBifurcationAngle(intervals, angle);
  isNegligible = isIgnoredAngle(intervals, angle);
  valid = true;
}
