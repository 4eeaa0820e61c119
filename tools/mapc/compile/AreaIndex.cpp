/*
 * Answers which of many polygons on the integer Mercator grid holds a point. add records each
 * polygon's bounding box and unsigned doubled area, then hands its rings to indexEdges, which
 * sorts the non-level edges into horizontal bands. contains casts an eastward even-odd ray only
 * against the edges of the point's band, and smallestContaining scans every polygon for the
 * smallest accepted one that contains the point. Coordinate products are taken in double rather
 * than int32.
 */
#include "tools/mapc/compile/AreaIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mapc {

double doubledRingArea(const std::vector<MercatorPoint>& ring) {
  double sum = 0;
  // j starts at the last point and then trails i, so the closing edge is included; the square
  // (0,0),(1,0),(1,1),(0,1) sums to 2.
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
  // Checked after the sums: empty input or an empty first ring gives the origin.
  if (rings.empty() || rings.front().empty()) {
    return {};
  }
  // A doubled area below 1 would make the division unstable, so the first point is returned.
  if (std::fabs(sumArea) < 1) {
    return rings.front().front();
  }
  // sumArea is the doubled area, so the usual divisor of 6·area becomes 3·sumArea.
  return {static_cast<int32_t>(std::llround(sumX / (3 * sumArea))),
          static_cast<int32_t>(std::llround(sumY / (3 * sumArea)))};
}

void AreaIndex::add(std::vector<std::vector<MercatorPoint>> rings, int64_t value, int order) {
  if (rings.empty()) {
    return;
  }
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
    // Holes add their area rather than subtract; the total only ranks polygons in
    // smallestContaining.
    polygon.area += std::fabs(doubledRingArea(ring));
  }
  polygon.value = value;
  polygon.order = order;
  indexEdges(polygon, rings);
  polygons_.push_back(std::move(polygon));
}

int64_t AreaIndex::bandOf(const Polygon& polygon, int32_t y) {
  const int64_t height = int64_t{polygon.box.y1} - polygon.box.y0 + 1;
  // For a box with y from 0 to 99 and 4 bands, height is 100, so y 49 falls in band 1 and y 99 in
  // band 3.
  return (int64_t{y} - polygon.box.y0) * polygon.bandCount / height;
}

void AreaIndex::indexEdges(Polygon& polygon, const std::vector<std::vector<MercatorPoint>>& rings) {
  // A level edge never crosses a ray along its own line, so it is left out.
  std::vector<Edge> edges;
  for (const auto& ring : rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      if (ring[i].y != ring[j].y) {
        edges.push_back({ring[i], ring[j]});
      }
    }
  }
  const auto bandsOf = [&polygon](const Edge& edge) {
    return std::pair{bandOf(polygon, std::min(edge.a.y, edge.b.y)),
                     bandOf(polygon, std::max(edge.a.y, edge.b.y))};
  };
  // Edges that span many bands are listed in each; fewer bands keep a ring of long zigzags
  // within a few copies of its edges.
  constexpr size_t kEdgesPerBand = 8;
  constexpr int64_t kMaxBands = 4096;
  constexpr uint64_t kMaxCopiesPerEdge = 4;
  // One band per 8 edges, kept between 1 and 4096; 1000 edges start at 125 bands.
  polygon.bandCount =
      std::clamp<int64_t>(static_cast<int64_t>(edges.size() / kEdgesPerBand), 1, kMaxBands);
  for (;;) {
    uint64_t copies = 0;
    for (const Edge& edge : edges) {
      const auto [first, last] = bandsOf(edge);
      copies += static_cast<uint64_t>(last - first + 1);
    }
    // Halving stops once edges are listed at most 4 times each on average, or at a single band.
    if (polygon.bandCount == 1 || copies <= kMaxCopiesPerEdge * edges.size()) {
      break;
    }
    polygon.bandCount /= 2;
  }
  std::vector<uint32_t> counts(static_cast<size_t>(polygon.bandCount) + 1, 0);
  for (const Edge& edge : edges) {
    const auto [first, last] = bandsOf(edge);
    for (int64_t band = first; band <= last; ++band) {
      // Band b is tallied in counts[b + 1], so the prefix sum below makes counts[b] the first slot
      // of band b.
      ++counts[static_cast<size_t>(band) + 1];
    }
  }
  for (size_t band = 1; band < counts.size(); ++band) {
    counts[band] += counts[band - 1];
  }
  // Copied before the fill loop advances each counts[b] past its band's slots.
  polygon.bandStarts = counts;
  polygon.bandEdges.resize(counts.back());
  for (const Edge& edge : edges) {
    const auto [first, last] = bandsOf(edge);
    for (int64_t band = first; band <= last; ++band) {
      polygon.bandEdges[counts[static_cast<size_t>(band)]++] = edge;
    }
  }
}

bool AreaIndex::contains(const Polygon& polygon, MercatorPoint point) {
  if (!polygon.box.meets({point.x, point.y, point.x, point.y})) {
    return false;
  }
  const size_t band = static_cast<size_t>(bandOf(polygon, point.y));
  bool inside = false;
  for (uint32_t e = polygon.bandStarts[band]; e < polygon.bandStarts[band + 1]; ++e) {
    const MercatorPoint& a = polygon.bandEdges[e].a;
    const MercatorPoint& b = polygon.bandEdges[e].b;
    // An edge counts only when exactly one end lies above the point, so a shared vertex is counted
    // once and b.y − a.y is never zero.
    if ((a.y > point.y) != (b.y > point.y)) {
      const double crossX = a.x + static_cast<double>(point.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (point.x < crossX) {
        inside = !inside;
      }
    }
  }
  return inside;
}

int64_t AreaIndex::smallestContaining(MercatorPoint point, int64_t none,
                                      const std::function<bool(int64_t)>& accept) const {
  const Polygon* best = nullptr;
  for (const Polygon& polygon : polygons_) {
    // Equal area and order keep the polygon added first; contains runs last, only for a polygon
    // that would win.
    const bool better = best == nullptr || polygon.area < best->area ||
                        (polygon.area == best->area && polygon.order < best->order);
    if (better && (!accept || accept(polygon.value)) && contains(polygon, point)) {
      best = &polygon;
    }
  }
  return best != nullptr ? best->value : none;
}

}  // namespace mapc
