/*
 * Measures points against road geometry in absolute map units, taking differences and dot products
 * in 64-bit integers. The one-sub-segment helpers for foot, distance, length and heading feed
 * projectOntoPolyline and locateOnTileSegment. Both of those choose the nearest sub-segment by
 * distance, keeping the first among equals. They then add the foot's ratio times that
 * sub-segment's length to the length before it.
 */
#include "shared/vxcc/data/access/RoadGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/vxcc/data/formats/RoadTile.h"

namespace {

constexpr double kShortestHeadedSubSegment = 3.0;
constexpr int32_t kLargestHeading = 359;
constexpr float kEarthCircumferenceMetres = 40040000.0f;
constexpr float kWorldUnits = 33554432.0f;  // 2^25
constexpr float kEquatorRow = 16777216.0f;  // 2^24

struct Difference {
  int64_t x;
  int64_t y;
};

Difference minus(MercatorPosition to, MercatorPosition from) {
  return {static_cast<int64_t>(to.x) - from.x, static_cast<int64_t>(to.y) - from.y};
}

// Exact: each product stays below 2^52 within the world.
int64_t dot(Difference a, Difference b) {
  return a.x * b.x + a.y * b.y;
}

double norm(Difference d) {
  return std::sqrt(static_cast<double>(dot(d, d)));
}

int32_t truncated(double value) {
  return static_cast<int32_t>(std::trunc(value));
}

// Tile points are stored relative to the tile box's minimum corner, so the sum is made in 64 bits
// and then narrowed. The index is not checked here; locateOnTileSegment has already bounded the
// segment's point range by the tile's points.
MercatorPosition absolutePoint(const RoadTile& tile, int32_t index) {
  const MercatorPosition& relative = tile.points[static_cast<std::size_t>(index)];
  return {static_cast<int32_t>(static_cast<int64_t>(relative.x) + tile.box.x0),
          static_cast<int32_t>(static_cast<int64_t>(relative.y) + tile.box.y0)};
}

}  // namespace

SubSegmentProjection projectOntoSubSegment(MercatorPosition p, MercatorPosition a,
                                           MercatorPosition b) {
  const Difference d = minus(b, a);
  const int64_t squaredLength = dot(d, d);
  SubSegmentProjection projection;
  projection.point = a;
  if (squaredLength == 0) {
    return projection;
  }
  // t is P's position along A-B before clamping. For A=(0,0), B=(10,0), P=(15,3): t = 150 / 100 =
  // 1.5, clamped to 1, so the foot is (10,0) and the length is 10.
  double t = static_cast<double>(dot(d, minus(p, a))) / static_cast<double>(squaredLength);
  t = std::clamp(t, 0.0, 1.0);
  projection.ratio = t;
  projection.point = {truncated(a.x + t * static_cast<double>(d.x)),
                      truncated(a.y + t * static_cast<double>(d.y))};
  projection.length = std::sqrt(static_cast<double>(squaredLength));
  return projection;
}

double subSegmentLength(MercatorPosition a, MercatorPosition b) {
  return norm(minus(b, a));
}

double distanceToSubSegment(MercatorPosition p, MercatorPosition a, MercatorPosition b) {
  const Difference d = minus(b, a);
  const double length = norm(d);
  if (length == 0.0) {
    return norm(minus(p, a));
  }
  if (dot(minus(p, b), d) > 0) {
    return norm(minus(p, b));
  }
  if (dot(minus(p, a), d) < 0) {
    return norm(minus(p, a));
  }
  const Difference ap = minus(p, a);
  const double cross = static_cast<double>(d.x) * static_cast<double>(ap.y) -
                       static_cast<double>(d.y) * static_cast<double>(ap.x);
  return std::fabs(cross) / length;
}

int32_t compassHeading(MercatorPosition a, MercatorPosition b) {
  if (subSegmentLength(a, b) <= kShortestHeadedSubSegment) {
    return -1;
  }
  // Map y grows southward, so north is a.y - b.y. For A=(0,0), B=(10,-10), atan2(10, 10) is 45
  // degrees and the heading is 45. For B=(-10,0), the heading is 90 - 180 = -90, which the next
  // line wraps to 270.
  const double northward = static_cast<double>(static_cast<int64_t>(a.y) - b.y);
  const double eastward = static_cast<double>(static_cast<int64_t>(b.x) - a.x);
  double heading = 90.0 - std::atan2(northward, eastward) * 180.0 / std::numbers::pi;
  heading -= 360.0 * std::floor(heading / 360.0);
  // A heading from 359.5 up rounds to 360, hence the cap.
  return std::min(static_cast<int32_t>(std::round(heading)), kLargestHeading);
}

// atan(sinh(...)) turns the row's offset from the equator row into a latitude. At the equator one
// unit is 40,040,000 / 2^25 ≈ 1.193 metres, so 100 metres is about 83.8 units. Away from the
// equator the cosine shrinks the metres per unit, so the same radius spans more units.
float metresToMapUnits(int32_t y, float metres) {
  const float latitude = std::atan(
      std::sinh((kEquatorRow - static_cast<float>(y)) * (std::numbers::pi_v<float> / kEquatorRow)));
  return metres / (std::cos(latitude) * kEarthCircumferenceMetres / kWorldUnits);
}

bool projectOntoPolyline(MercatorPosition p, const MercatorPosition* points, std::size_t count,
                         PolylineProjection& projection) {
  if (count < 2) {
    return false;
  }
  // best == count marks that no candidate has been found yet. running is the polyline length so
  // far, and bestAlong keeps its value from just before the chosen sub-segment.
  double running = 0.0;
  double bestDistance = 0.0;
  double bestAlong = 0.0;
  std::size_t best = count;
  for (std::size_t i = 1; i < count; ++i) {
    // A repeated point is skipped, so points[i - 1] is always the last point kept.
    if (points[i] == points[i - 1]) {
      continue;
    }
    const double distance = distanceToSubSegment(p, points[i - 1], points[i]);
    if (best == count || distance < bestDistance) {
      best = i - 1;
      bestDistance = distance;
      bestAlong = running;
    }
    running += subSegmentLength(points[i - 1], points[i]);
  }
  if (best == count) {
    return false;
  }
  // best + 1 is the point that closed the chosen sub-segment. Example: points (0,0), (10,0),
  // (10,10) with P=(12,5) give distances 5.39 and 2, so best is 1 and bestAlong is 10. The foot is
  // (10,5) at ratio 0.5, giving along 15 and total 20.
  const SubSegmentProjection foot = projectOntoSubSegment(p, points[best], points[best + 1]);
  projection.point = foot.point;
  projection.subSegment = static_cast<int32_t>(best);
  projection.along = bestAlong + foot.ratio * foot.length;
  projection.total = running;
  return true;
}

bool locateOnTileSegment(const RoadTile& tile, MercatorPosition p, RoadPosition& position) {
  // Every check comes before any write, so a false answer leaves position untouched.
  if (position.segmentIndex < 0 ||
      static_cast<std::size_t>(position.segmentIndex) >= tile.segments.size()) {
    return false;
  }
  const RoadSegment& segment = tile.segments[static_cast<std::size_t>(position.segmentIndex)];
  // A segment pointing outside the tile's points is damage, not a road.
  if (segment.firstPoint < 0 || segment.pointEnd < segment.firstPoint ||
      static_cast<std::size_t>(segment.pointEnd) > tile.points.size()) {
    return false;
  }
  // pointEnd is one past the last point: firstPoint 4 with pointEnd 7 gives points 4 to 6 and 2
  // sub-segments. A segment with no points gives -1.
  const int32_t subSegmentCount = segment.pointEnd - segment.firstPoint - 1;
  int32_t chosen = position.subSegmentIndex;
  if (chosen < 0) {
    if (subSegmentCount < 1) {
      return false;
    }
    double bestDistance = 0.0;
    for (int32_t k = 0; k < subSegmentCount; ++k) {
      const double distance = distanceToSubSegment(p, absolutePoint(tile, segment.firstPoint + k),
                                                   absolutePoint(tile, segment.firstPoint + k + 1));
      if (k == 0 || distance < bestDistance) {
        bestDistance = distance;
        chosen = k;
      }
    }
  }
  // A caller-given index is only bounds-checked here, which also rejects it on a segment with
  // fewer than two points.
  if (chosen >= subSegmentCount) {
    return false;
  }
  // Example: sub-segments of 10 and 30 with the foot halfway along the second give a fraction of
  // (10 + 15) / 40 = 0.625.
  double total = 0.0;
  double before = 0.0;
  for (int32_t k = 0; k < subSegmentCount; ++k) {
    const double length = subSegmentLength(absolutePoint(tile, segment.firstPoint + k),
                                           absolutePoint(tile, segment.firstPoint + k + 1));
    if (k < chosen) {
      before += length;
    }
    total += length;
  }
  const MercatorPosition a = absolutePoint(tile, segment.firstPoint + chosen);
  const MercatorPosition b = absolutePoint(tile, segment.firstPoint + chosen + 1);
  const SubSegmentProjection foot = projectOntoSubSegment(p, a, b);
  before += foot.ratio * foot.length;
  position.subSegmentIndex = chosen;
  position.point = p;
  position.ratio = static_cast<float>(foot.ratio);
  position.fraction = total == 0.0 ? 0.0f : static_cast<float>(before / total);
  position.projected = foot.point;
  position.subSegmentStart = a;
  position.subSegmentEnd = b;
  position.subSegmentLength = static_cast<float>(subSegmentLength(a, b));
  position.heading = compassHeading(a, b);
  return true;
}
