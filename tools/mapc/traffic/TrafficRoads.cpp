/*
 * Reads every compiled road tile down to level 5 and flattens it into TrafficRoads. Each tile adds
 * one tile entry, each element an element entry holding indices into the shared segment list, and
 * each segment its attributes, name, world-unit points and ground length. Segments are appended in
 * tile, then element, then segment order, so an element's indices rise with its segments.
 * polylineMiddle uses the same great-circle measure as the lengths to find a polyline's halfway
 * point.
 */
#include "tools/mapc/traffic/TrafficRoads.h"

#include <cmath>

#include "shared/vxcc/data/formats/TextId.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace mapc {

namespace {

// The deepest road level read: levels 1 to 5 of the whole world.
constexpr int32_t kMaximumLevel = 5;
constexpr uint16_t kOneWay = 0x0001;
constexpr uint16_t kCarsAllowed = 0x0100;
// Flag bit meaning that the speed byte is in mph, not km/h.
constexpr uint16_t kSpeedInMph = 0x8000;
constexpr double kKilometresPerMile = 1.609344;

double polylineMetres(const std::vector<MercatorPosition>& points) {
  double metres = 0.0;
  // Writing the bound as k + 1 < size avoids unsigned underflow, so empty and single-point
  // polylines measure 0.
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    metres += greatCircleMetres(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
  }
  return metres;
}

int32_t legalSpeedOf(const RoadAttributeTable& attributes, uint32_t index) {
  const int speed = attributes.speedByte(index);
  if ((attributes.flags(index) & kSpeedInMph) != 0) {
    // The mph limit is converted and rounded; for example, 30 mph is 48.28 km/h, which gives 48.
    return static_cast<int32_t>(std::lround(speed * kKilometresPerMile));
  }
  return speed;
}

}  // namespace

bool readTrafficRoads(const CompiledMapTiles& map, TrafficRoads& roads, std::string& error) {
  std::vector<CompiledMapTiles::Tile<RoadTile>> tiles;
  if (!map.roads(CompiledMapTiles::kWorld, kMaximumLevel, tiles, error)) {
    return false;
  }
  const RoadAttributeTable& attributes = map.attributes();
  for (const CompiledMapTiles::Tile<RoadTile>& tile : tiles) {
    const RoadTile& road = *tile.decoded;
    const auto tileId = static_cast<int32_t>(tile.id);
    roads.tiles.push_back({tileId, tile.level});
    for (std::size_t e = 0; e < road.elements.size(); ++e) {
      const RoadElement& element = road.elements[e];
      TrafficRoadElement traffic{tileId, static_cast<int32_t>(e), tile.level, {}};
      // The loop stops at the element's own run or at the tile's segment count, whichever comes
      // first, so an element that claims more segments than the tile holds is cut short.
      for (uint32_t s = element.firstSegment;
           s < static_cast<uint32_t>(element.firstSegment) + element.segmentCount &&
           s < road.segments.size();
           ++s) {
        const RoadSegment& segment = road.segments[s];
        TrafficRoadSegment out;
        out.tileId = tileId;
        out.segmentIndex = static_cast<int32_t>(s);
        out.elementIndex = static_cast<int32_t>(e);
        out.roadLevel = tile.level;
        // Without a known attribute entry the segment keeps its defaults: type 0, no cars, two-way
        // and legal speed 0.
        if (attributes.contains(segment.attributeIndex)) {
          const uint16_t flags = attributes.flags(segment.attributeIndex);
          out.type = attributes.type(segment.attributeIndex);
          out.carsAllowed = (flags & kCarsAllowed) != 0;
          out.oneWay = (flags & kOneWay) != 0;
          out.legalSpeed = legalSpeedOf(attributes, segment.attributeIndex);
        }
        // Only values that name a text are looked up. A failed lookup aborts the whole read and
        // leaves `roads` partly filled.
        if (TextId(segment.valueA).namesText() && !map.text(segment.valueA, out.name, error)) {
          return false;
        }
        for (int32_t p = segment.firstPoint; p < segment.pointEnd; ++p) {
          const MercatorPosition relative = road.points[static_cast<std::size_t>(p)];
          // Points are stored relative to the tile box's corner; adding x0 and y0 makes them world
          // units.
          out.points.push_back({road.box.x0 + relative.x, road.box.y0 + relative.y});
        }
        out.lengthMetres = polylineMetres(out.points);
        // The index is taken before the push, so it equals the new segment's position in
        // roads.segments.
        traffic.segments.push_back(roads.segments.size());
        roads.segments.push_back(std::move(out));
      }
      roads.elements.push_back(std::move(traffic));
    }
  }
  return true;
}

// Walks half the total length along the pieces. For example, with pieces of 30 m and 10 m, the
// remaining 20 m falls in the first piece at t = 2/3. A single point measures 0, skips the loop
// and comes back as the last point.
MercatorPosition polylineMiddle(const std::vector<MercatorPosition>& points) {
  if (points.empty()) {
    return {0, 0};
  }
  double remaining = polylineMetres(points) / 2.0;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const MercatorPosition a = points[k];
    const MercatorPosition b = points[k + 1];
    const double piece = greatCircleMetres(a.x, a.y, b.x, b.y);
    // Zero-length pieces are passed over, which keeps the division by `piece` away from zero.
    if (piece > 0.0 && remaining <= piece) {
      const double t = remaining / piece;
      return {static_cast<int>(std::lround(a.x + (b.x - a.x) * t)),
              static_cast<int>(std::lround(a.y + (b.y - a.y) * t))};
    }
    remaining -= piece;
  }
  // Reached when rounding leaves a little of `remaining` after the last piece, or when there is
  // only one point.
  return points.back();
}

}  // namespace mapc
