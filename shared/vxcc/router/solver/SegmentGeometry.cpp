// Routing segments as Mercator points: the road tile's polyline of a segment in its direction
// of travel, whole, from or to a match point, or cut at a share of its length.

#include <algorithm>
#include <cmath>

#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/solver/RouteSolver.h"

namespace {

// Computed in doubles so that differences of large int coordinates cannot overflow.
double stepLength(MercatorPosition a, MercatorPosition b) {
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

void appendPoint(std::vector<int32_t>& points, MercatorPosition point) {
  points.push_back(point.x);
  points.push_back(point.y);
}

// Adds a point to the optional collector unless it repeats the last one, so a shared end of
// consecutive segments is kept once. It also widens the collector's box to cover the point.
void collect(RouteSolver::GeometryCollector* collector, MercatorPosition point) {
  if (collector == nullptr)
    return;
  if (!collector->points.empty() && collector->points.back() == point)
    return;
  collector->points.push_back(point);
  TileBox& box = collector->box;
  box = {std::min(box.x0, point.x), std::min(box.y0, point.y), std::max(box.x1, point.x),
         std::max(box.y1, point.y)};
}

// The segment's run [first, end) in the tile's point table; empty for an unknown segment.
bool pointRun(const RoadTile& tile, uint32_t segmentIndex, int32_t& first, int32_t& end) {
  if (segmentIndex >= tile.segments.size())
    return false;
  const RoadSegment& segment = tile.segments[segmentIndex];
  first = std::max(segment.firstPoint, 0);
  end = std::min<int32_t>(segment.pointEnd, static_cast<int32_t>(tile.points.size()));
  return first < end;
}

// Tile points are stored relative to the corner of the tile box.
MercatorPosition absolutePoint(const RoadTile& tile, int32_t index) {
  const MercatorPosition& relative = tile.points[static_cast<std::size_t>(index)];
  return {tile.box.x0 + relative.x, tile.box.y0 + relative.y};
}

}  // namespace

// Appends the segment's whole polyline as x, y pairs, reversed when not forward. Without
// includeFirst, the first point in travel order is skipped, so a run [4, 7) walked backwards
// yields points 5 and 4.
void RouteSolver::appendTilePoints(std::vector<int32_t>& points, const RoadTile* tile,
                                   uint32_t segmentIndex, bool forward, bool includeFirst) {
  int32_t first = 0;
  int32_t end = 0;
  if (tile == nullptr || !pointRun(*tile, segmentIndex, first, end))
    return;
  const int32_t count = end - first;
  for (int32_t step = includeFirst ? 0 : 1; step < count; ++step)
    appendPoint(points, absolutePoint(*tile, forward ? first + step : end - 1 - step));
}

// Appends one segment piece to points and the collector, cut at the start match, the destination
// match or both as the flags ask. It sets pieceLength to the piece's drawn length; for an unknown
// segment nothing is appended and pieceLength stays 0.
void RouteSolver::appendSegmentGeometry(GeometryCollector* collector, std::vector<int32_t>& points,
                                        const RoadTile* tile, uint32_t segmentIndex, bool forward,
                                        uint32_t flags) {
  pieceLength = 0.0f;
  int32_t first = 0;
  int32_t end = 0;
  if (tile == nullptr || !pointRun(*tile, segmentIndex, first, end))
    return;
  const bool fromStart = (flags & kFromStartMatch) != 0;
  const bool toDestination = (flags & kToDestinationMatch) != 0;
  // When both matches lie on one segment, the walk runs forward if the start lies before the
  // destination in the point table, whatever forward was passed.
  if (fromStart && toDestination) {
    forward = startMatch.pointIndex < destinationMatch.pointIndex ||
              (startMatch.pointIndex == destinationMatch.pointIndex &&
               startMatch.pieceOffset < destinationMatch.pieceOffset);
  }
  if (collector != nullptr)
    collector->flags = flags & (kFromStartMatch | kToDestinationMatch);

  double length = 0.0;
  bool havePrevious = false;
  MercatorPosition previous{0, 0};
  // The length sums the distances between consecutive added points, projected match points
  // included, in the coordinates' own units.
  const auto add = [&](MercatorPosition point) {
    if (havePrevious)
      length += stepLength(previous, point);
    previous = point;
    havePrevious = true;
    appendPoint(points, point);
    collect(collector, point);
  };

  int64_t walkFrom = forward ? first : end - 1;
  // After the start match at point index k, a forward walk begins at k + 1, so with first 10 and k
  // 2 it begins at index 13; a backward walk begins at k itself.
  if (fromStart) {
    add(startMatch.projected);
    walkFrom = int64_t{first} + startMatch.pointIndex + (forward ? 1 : 0);
  }
  int64_t walkTo = forward ? end - 1 : first;
  // The destination mirrors this: a forward walk ends at its point index, a backward one at the
  // index past it.
  if (toDestination)
    walkTo = int64_t{first} + destinationMatch.pointIndex + (forward ? 0 : 1);
  // Match indexes come from outside the tile: the walk stays within the segment's run.
  walkFrom = std::clamp<int64_t>(walkFrom, first, end - 1);
  walkTo = std::clamp<int64_t>(walkTo, first, end - 1);
  if (forward) {
    for (int64_t i = walkFrom; i <= walkTo; ++i)
      add(absolutePoint(*tile, static_cast<int32_t>(i)));
  } else {
    for (int64_t i = walkFrom; i >= walkTo; --i)
      add(absolutePoint(*tile, static_cast<int32_t>(i)));
  }
  if (toDestination)
    add(destinationMatch.projected);
  pieceLength = static_cast<float>(length);
}

// Splits a segment's polyline, in travel direction, at a fraction of its length. Points before the
// cut go to inner, points at or after it go to outer, and the interpolated cut point goes to both.
void RouteSolver::cutSegmentGeometry(std::vector<int32_t>& inner, std::vector<int32_t>& outer,
                                     const RoadTile* tile, uint32_t directedId,
                                     uint32_t direction, float fraction) const {
  const uint32_t index = RoutingSegmentId::indexOfDirected(directedId);
  int32_t first = 0;
  int32_t end = 0;
  if (tile == nullptr || !pointRun(*tile, index, first, end))
    return;
  // Forward when the id's direction bit matches the low bit of direction.
  const bool forward = (directedId & 1) == (direction & 1);
  const auto pointAt = [&](int32_t step) {
    return absolutePoint(*tile, forward ? first + step : end - 1 - step);
  };
  const int32_t count = end - first;
  // Reached wholly or not at all: no cut point.
  if (!(fraction > 0.0f) || fraction >= 1.0f) {
    // A fraction not above 0, NaN included, sends everything to outer; a fraction of 1 or more
    // sends everything to inner.
    std::vector<int32_t>& all = fraction >= 1.0f ? inner : outer;
    for (int32_t step = 0; step < count; ++step)
      appendPoint(all, pointAt(step));
    return;
  }
  const uint32_t tileId = RoutingSegmentId::tileOfDirected(directedId);
  const RoutingGraphTables& tables = *routingTiles;
  // The cut distance uses the routing table's length, not the polyline's. An unloaded tile gives 0
  // and sends every point to outer, and a cut past the polyline's end sends every point to inner.
  double segmentLength = 0.0;
  if (tables.isLoaded(tileId) && index < tables.tileSegments[tileId].size())
    segmentLength = tables.tileSegments[tileId][index].length();
  const double cut = segmentLength * fraction;

  MercatorPosition previous = pointAt(0);
  appendPoint(cut > 0.0 ? inner : outer, previous);
  double walked = 0.0;
  for (int32_t step = 1; step < count; ++step) {
    const MercatorPosition point = pointAt(step);
    const double length = stepLength(previous, point);
    const double before = walked;
    walked += length;
    // For example, a cut at 25 with steps of 10 and 30 falls in the second step with share (25 -
    // 10) / 30 = 0.5. The midpoint of that step closes inner and opens outer.
    if (length > 0.0 && before < cut && cut <= walked) {
      const double share = (cut - before) / length;
      const MercatorPosition at{
          static_cast<int32_t>(std::lround(previous.x + share * (point.x - previous.x))),
          static_cast<int32_t>(std::lround(previous.y + share * (point.y - previous.y)))};
      appendPoint(inner, at);
      appendPoint(outer, at);
    }
    appendPoint(cut > walked ? inner : outer, point);
    previous = point;
  }
}

// Drops a trailing unpaired coordinate, so seven values become a polyline of three points.
void RouteSolver::appendBoundaryPolyline(std::vector<std::vector<int32_t>>& polylines,
                                         const std::vector<int32_t>& points) {
  polylines.emplace_back(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(
                                                              points.size() & ~std::size_t{1}));
}
