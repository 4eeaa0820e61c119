// Where the directions at a crossing are read: points a set length along the route away
// from the crossing, and along the other roads that leave it.

#include <cmath>

#include "shared/vxcc/advice/crossings/TurnAngle.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// A forward walk goes on into the next item only through a junction turning at most this.
constexpr int32_t kPlainContinuation = 60;

// Walks one polyline away from the crossing, moving `moving` vertex by vertex until
// `limit` metres are reached. True when the walk ended inside the polyline.
bool walkPolyline(const std::vector<MercatorPosition>& points, bool backward, std::size_t skip,
                  float limit, float& accumulated, MercatorPosition& moving) {
  const std::size_t count = points.size();
  for (std::size_t step = skip; step < count; ++step) {
    const MercatorPosition vertex = points[backward ? count - 1 - step : step];
    const float d = mercatorDistanceMeters(moving, vertex);
    if (accumulated + d <= limit) {
      moving = vertex;
      accumulated += d;
      continue;
    }
    if (accumulated == 0.0f) {
      moving = vertex;
      return true;
    }
    const int under = saturatingTruncate(static_cast<double>(limit) - accumulated);
    const int over = saturatingTruncate(static_cast<double>(accumulated) + d - limit);
    if (over < under) {
      moving = vertex;
    } else if (accumulated < limit / 2.0f) {
      const double share = (static_cast<double>(limit) - accumulated) / d;
      moving = {saturatingTruncate(moving.x + (vertex.x - static_cast<double>(moving.x)) * share),
                saturatingTruncate(moving.y + (vertex.y - static_cast<double>(moving.y)) * share)};
    }
    return true;
  }
  return false;
}

}  // namespace

void referencePointsAlongItem(const TurnAngle& record, std::shared_ptr<RouteItem>& item,
                              MercatorPosition& first, MercatorPosition& second, bool fromEnd,
                              int32_t length) {
  const bool withinItem = length == TurnAngle::kCrossingLength;
  const float limit = static_cast<float>(withinItem ? record.context.crossingDistance : length);
  const std::vector<MercatorPosition> points = item->points;
  if (points.empty()) {
    first = {0, 0};
    second = {0, 0};
    return;
  }
  first = second = fromEnd ? points.back() : points.front();
  MercatorPosition& moving = fromEnd ? first : second;
  float accumulated = 0.0f;
  // The crossing end itself is where the walk starts.
  if (walkPolyline(points, fromEnd, 1, limit, accumulated, moving)) {
    return;
  }
  const CRoute* route = record.context.route;
  while (!withinItem && route != nullptr && limit >= 1.0f && !item->isLegEnd()) {
    const std::size_t index = item->index;
    if (fromEnd ? index <= 1 : index + 1 >= route->items.size()) {
      return;
    }
    std::shared_ptr<RouteItem> neighbour = route->items[fromEnd ? index - 1 : index + 1];
    if (!neighbour->allowedCrossroads.empty() || !neighbour->otherCrossroads.empty()) {
      if (fromEnd) {
        return;
      }
      TurnAngle junction(record.context);
      junction.measureAtItem(index, TurnAngle::kCrossingLength);
      if (std::abs(junction.angle) > kPlainContinuation) {
        return;
      }
    }
    item = neighbour;
    const std::vector<MercatorPosition> next = item->points;
    if (walkPolyline(next, fromEnd, 0, limit, accumulated, moving)) {
      return;
    }
  }
}

void pointAlongRoad(MercatorPosition& point, const Crossroad& road, int32_t length) {
  point = road.firstPoint;
  const auto& points = road.points;
  if (points.size() < 2 || length <= 0) {
    return;
  }
  double accumulated = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    point = points[i];
    accumulated += greatCircleMetres(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    if (accumulated >= length) {
      return;
    }
  }
}
