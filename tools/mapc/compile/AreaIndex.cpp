#include "tools/mapc/compile/AreaIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mapc {

double doubledRingArea(const std::vector<MercatorPoint>& ring) {
  double sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
  }
  return sum;
}

MercatorPoint ringsCentroid(const std::vector<std::vector<MercatorPoint>>& rings) {
  double sumX = 0;
  double sumY = 0;
  double sumArea = 0;
  for (const auto& ring : rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double cross =
          static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
      sumX += (static_cast<double>(ring[j].x) + ring[i].x) * cross;
      sumY += (static_cast<double>(ring[j].y) + ring[i].y) * cross;
      sumArea += cross;
    }
  }
  if (rings.empty() || rings.front().empty()) {
    return {};
  }
  if (std::fabs(sumArea) < 1) {
    return rings.front().front();
  }
  return {static_cast<int32_t>(std::llround(sumX / (3 * sumArea))),
          static_cast<int32_t>(std::llround(sumY / (3 * sumArea)))};
}

void AreaIndex::add(std::vector<std::vector<MercatorPoint>> rings, int64_t value, int order) {
  Polygon polygon;
  polygon.box = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                 std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (const auto& ring : rings) {
    for (const MercatorPoint& p : ring) {
      polygon.box.x0 = std::min(polygon.box.x0, p.x);
      polygon.box.y0 = std::min(polygon.box.y0, p.y);
      polygon.box.x1 = std::max(polygon.box.x1, p.x);
      polygon.box.y1 = std::max(polygon.box.y1, p.y);
    }
    polygon.area += std::fabs(doubledRingArea(ring));
  }
  if (rings.empty()) {
    return;
  }
  polygon.rings = std::move(rings);
  polygon.value = value;
  polygon.order = order;
  polygons_.push_back(std::move(polygon));
}

bool AreaIndex::contains(const Polygon& polygon, MercatorPoint point) {
  if (!polygon.box.meets({point.x, point.y, point.x, point.y})) {
    return false;
  }
  bool inside = false;
  for (const auto& ring : polygon.rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const MercatorPoint& a = ring[i];
      const MercatorPoint& b = ring[j];
      if ((a.y > point.y) != (b.y > point.y)) {
        const double crossX = a.x + static_cast<double>(point.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (point.x < crossX) {
          inside = !inside;
        }
      }
    }
  }
  return inside;
}

int64_t AreaIndex::smallestContaining(MercatorPoint point, int64_t none,
                                      const std::function<bool(int64_t)>& accept) const {
  const Polygon* best = nullptr;
  for (const Polygon& polygon : polygons_) {
    const bool better = best == nullptr || polygon.area < best->area ||
                        (polygon.area == best->area && polygon.order < best->order);
    if (better && (!accept || accept(polygon.value)) && contains(polygon, point)) {
      best = &polygon;
    }
  }
  return best != nullptr ? best->value : none;
}

}  // namespace mapc
