/*
 * Answers questions about a decoded road tile: binding attribute types from a road attribute
 * table, turning elements into point ranges and segments back into elements, and finding segments
 * near a point. The searches take the query point relative to the box, as the stored points are,
 * and measure each piece between consecutive points in single precision.
 * collectSegmentsForMatching also converts distances to metres and rebuilds absolute points.
 * Values A, B and C get the high id part from bindAttributes.
 */
#include <cfloat>
#include <cmath>
#include <numbers>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadTile.h"

namespace {

// A segment with both of these parts zero carries no name or road number, and findNearestSegment
// skips it.
constexpr uint32_t kLow20Bits = 0xFFFFF;
constexpr int16_t kFerryType = 5;
constexpr int16_t kShuttleTrainType = 310;
constexpr int16_t kConstructionType = 319;

struct FloatPoint {
  float x;
  float y;
};

// Distance from P to the sub-segment V-C, in single precision.
float pointToSegmentDistance(FloatPoint p, FloatPoint v, FloatPoint c) {
  const float dx = c.x - v.x;
  const float dy = c.y - v.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0f) {
    return std::hypot(p.x - v.x, p.y - v.y);
  }
  // If P lies past C in the direction from V to C, C is the nearest point; if it lies before V, V
  // is nearest.
  if ((p.x - c.x) * dx + (p.y - c.y) * dy > 0.0f) {
    return std::hypot(p.x - c.x, p.y - c.y);
  }
  if (-dx * (p.x - v.x) + -dy * (p.y - v.y) > 0.0f) {
    return std::hypot(p.x - v.x, p.y - v.y);
  }
  // Otherwise the cross product divided by the length gives the perpendicular distance: V (0,0), C
  // (4,0) and P (2,3) give 12 / 4 = 3.
  return std::fabs(dx * (p.y - v.y) - dy * (p.x - v.x)) / length;
}

}  // namespace

// Types each element by its first segment's attribute index, using index 0 when it has no
// segments, and collects runs of consecutive elements with the same type: types 3, 3, 7, 3 give
// runs (3, 0, 2), (7, 2, 1), (3, 3, 1). A bad type clears the runs and the set and returns before
// any value is touched.
bool RoadTile::bindAttributes(const RoadAttributeTable& table) {
  attributeRuns.clear();
  attributeTypes.reset();
  for (size_t e = 0; e < elements.size(); ++e) {
    const RoadElement& element = elements[e];
    uint32_t attributeIndex = 0;
    if (element.segmentCount > 0 && element.firstSegment < segments.size()) {
      attributeIndex = segments[element.firstSegment].attributeIndex;
    }
    const int32_t type = table.contains(attributeIndex) ? table.type(attributeIndex) : -1;
    if (type < 0 || static_cast<size_t>(type) >= attributeTypes.size()) {
      attributeRuns.clear();
      attributeTypes.reset();
      engineLogError(EngineLogModule::MapAccess, "bitset set argument out of range (tile %d)",
                     tileId);
      return false;
    }
    if (attributeRuns.empty() || attributeRuns.back().type != type) {
      if (!attributeRuns.empty()) {
        attributeRuns.back().elementCount =
            static_cast<uint16_t>(e - attributeRuns.back().firstElement);
      }
      attributeRuns.push_back({static_cast<uint16_t>(type), static_cast<uint16_t>(e), 0});
      attributeTypes.set(static_cast<size_t>(type));
    }
  }
  if (!attributeRuns.empty()) {
    attributeRuns.back().elementCount =
        static_cast<uint16_t>(elements.size() - attributeRuns.back().firstElement);
  }
  // Places the high id part above the 20 bits the values use; ORing it in again changes nothing.
  const uint32_t high = highIdPart << 20;
  for (RoadSegment& segment : segments) {
    segment.valueA |= high;
    segment.valueB |= high;
    segment.valueC |= high;
  }
  return true;
}

// Consecutive segments share their end points, so the span from the first segment's start to the
// last segment's end is one run: segments [7, 11) and [10, 14) give [7, 14).
void RoadTile::getRoadPointRange(uint32_t element, int32_t& first, int32_t& end) const {
  const RoadElement& road = elements[element];
  // An element without segments holds no points.
  if (road.segmentCount == 0) {
    first = 0;
    end = 0;
    return;
  }
  first = segments[road.firstSegment].firstPoint;
  end = segments[road.firstSegment + road.segmentCount - 1u].pointEnd;
}

void RoadTile::getRoadPoints(uint32_t element, const MercatorPosition*& begin,
                             const MercatorPosition*& end) const {
  int32_t first = 0;
  int32_t last = 0;
  getRoadPointRange(element, first, last);
  begin = points.data() + first;
  end = points.data() + last;
}

// Relies on firstSegment not decreasing in element order, which is how decode fills it. With first
// segments 0, 3 and 5, segment 4 ends the search at 2 and answers element 1. Elements without
// segments share the next element's first segment, and the search lands on the last of them.
const RoadElement* RoadTile::getElementOfSegment(uint32_t segment, uint32_t& elementIndex) const {
  if (elements.empty()) {
    return nullptr;
  }
  size_t low = 0;
  size_t high = elements.size();
  // The first element whose first segment lies above the segment; the one before it holds it.
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (elements[middle].firstSegment <= segment) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  elementIndex = static_cast<uint32_t>(low == 0 ? 0 : low - 1);
  return &elements[elementIndex];
}

// Scans every piece of every segment. Pieces whose two ends coincide are skipped, and a segment
// made only of such pieces is neither added nor counted as nearest. The offset is the piece's
// start relative to the segment's first point.
bool RoadTile::findSegmentsNear(int32_t x, int32_t y, std::multimap<float, NearSegment>& found,
                                float maxDistance, int32_t tileReference, int32_t mode,
                                const std::atomic<bool>* keepRunning) const {
  // Subtracted in 64 bits before the float conversion, like the stored points.
  const FloatPoint p{static_cast<float>(static_cast<int64_t>(x) - box.x0),
                     static_cast<float>(static_cast<int64_t>(y) - box.y0)};
  bool added = false;
  float nearestDistance = FLT_MAX;
  NearSegment nearest;
  for (size_t s = 0; s < segments.size(); ++s) {
    const RoadSegment& segment = segments[s];
    float best = FLT_MAX;
    int32_t bestOffset = -1;
    for (int32_t k = segment.firstPoint + 1; k < segment.pointEnd; ++k) {
      const MercatorPosition& from = points[static_cast<size_t>(k - 1)];
      const MercatorPosition& to = points[static_cast<size_t>(k)];
      if (from == to) {
        continue;
      }
      const float d =
          pointToSegmentDistance(p, {static_cast<float>(from.x), static_cast<float>(from.y)},
                                 {static_cast<float>(to.x), static_cast<float>(to.y)});
      if (d < best) {
        best = d;
        bestOffset = k - 1 - segment.firstPoint;
      }
    }
    if (bestOffset >= 0) {
      const NearSegment reference{tileReference, static_cast<int32_t>(s), bestOffset};
      if (best < maxDistance) {
        // The hint at upper_bound puts the new entry after any entries with the same distance.
        found.emplace_hint(found.upper_bound(best), best, reference);
        added = true;
      }
      if (best < nearestDistance) {
        nearestDistance = best;
        nearest = reference;
      }
    }
    // Checked after each segment with a relaxed load. A stop answers false even when segments were
    // already added.
    if (keepRunning != nullptr && !keepRunning->load(std::memory_order_relaxed)) {
      return false;
    }
  }
  if (!added && mode == 1) {
    found.emplace_hint(found.upper_bound(nearestDistance), nearestDistance, nearest);
  }
  return added;
}

// Unlike findSegmentsNear, this also measures zero-length pieces, treating them as points. A type
// is checked only when the attribute index lies in the table. segmentIndex is written only when a
// nearer piece is found, so it keeps the caller's value when false is answered.
bool RoadTile::findNearestSegment(int32_t x, int32_t y, uint32_t& segmentIndex, float& distance,
                                  const RoadAttributeTable& table) const {
  const FloatPoint p{static_cast<float>(static_cast<int64_t>(x) - box.x0),
                     static_cast<float>(static_cast<int64_t>(y) - box.y0)};
  distance = FLT_MAX;
  bool foundAny = false;
  for (size_t s = 0; s < segments.size(); ++s) {
    const RoadSegment& segment = segments[s];
    if ((segment.valueA & kLow20Bits) == 0 && (segment.valueB & kLow20Bits) == 0) {
      continue;
    }
    if (table.contains(segment.attributeIndex)) {
      const int16_t type = table.type(segment.attributeIndex);
      if (type == kFerryType || type == kShuttleTrainType || type == kConstructionType) {
        continue;
      }
    }
    for (int32_t k = segment.firstPoint + 1; k < segment.pointEnd; ++k) {
      const MercatorPosition& from = points[static_cast<size_t>(k - 1)];
      const MercatorPosition& to = points[static_cast<size_t>(k)];
      const float d =
          pointToSegmentDistance(p, {static_cast<float>(from.x), static_cast<float>(from.y)},
                                 {static_cast<float>(to.x), static_cast<float>(to.y)});
      if (d < distance) {
        distance = d;
        segmentIndex = static_cast<uint32_t>(s);
        foundAny = true;
      }
    }
  }
  return foundAny;
}

bool RoadTile::collectSegmentsForMatching(const RoadAttributeTable& table, int32_t tileReference,
                                          int32_t x, int32_t y, float maxMetres,
                                          std::vector<SegmentForMatching>& out) const {
  // Inverse Mercator on a world 2^25 units tall with the equator at 2^24. At y 16777216 the
  // latitude is 0, and one unit is 40040000 / 33554432 metres, about 1.19; the scale shrinks with
  // the cosine of the latitude.
  const float latitude = static_cast<float>(std::atan(
      std::sinh((16777216.0f - static_cast<float>(y)) * std::numbers::pi_v<float> / 16777216.0f)));
  const float metresPerUnit = std::cos(latitude) * 40040000.0f / 33554432.0f;
  const FloatPoint p{static_cast<float>(static_cast<int64_t>(x) - box.x0),
                     static_cast<float>(static_cast<int64_t>(y) - box.y0)};
  bool appended = false;
  for (size_t s = 0; s < segments.size(); ++s) {
    const RoadSegment& segment = segments[s];
    // A segment needs at least one piece to measure, and its attribute index must be in the table
    // because its flags, type and speed are read from it.
    if (segment.pointEnd - segment.firstPoint < 2 || !table.contains(segment.attributeIndex)) {
      continue;
    }
    float best = FLT_MAX;
    int32_t bestOffset = 0;
    for (int32_t k = segment.firstPoint; k + 1 < segment.pointEnd; ++k) {
      const MercatorPosition& from = points[static_cast<size_t>(k)];
      const MercatorPosition& to = points[static_cast<size_t>(k + 1)];
      const float d =
          pointToSegmentDistance(p, {static_cast<float>(from.x), static_cast<float>(from.y)},
                                 {static_cast<float>(to.x), static_cast<float>(to.y)}) *
          metresPerUnit;
      if (d < best) {
        best = d;
        bestOffset = k - segment.firstPoint;
      }
    }
    if (best > maxMetres) {
      continue;
    }
    // Bearings only for the segments kept: they cost an arc tangent each.
    SegmentForMatching candidate;
    for (int32_t k = segment.firstPoint; k + 1 < segment.pointEnd; ++k) {
      const MercatorPosition& from = points[static_cast<size_t>(k)];
      const MercatorPosition& to = points[static_cast<size_t>(k + 1)];
      // Compass bearing with y growing southward: a piece going east gives 90, a piece going north
      // (y falling) gives 0, and fmod maps -90 to 270.
      const float bearing =
          90.0f - std::atan2(static_cast<float>(from.y) - static_cast<float>(to.y),
                             static_cast<float>(to.x) - static_cast<float>(from.x)) *
                      180.0f / std::numbers::pi_v<float>;
      candidate.pieceHeadings.push_back(std::fmod(bearing + 360.0f, 360.0f));
    }
    // The -1 after the last piece leaves one heading per point, so the nearest piece's offset
    // indexes its own heading.
    candidate.pieceHeadings.push_back(-1.0);
    const uint32_t index = segment.attributeIndex;
    const uint16_t flags = table.flags(index);
    candidate.tileId = tileReference;
    candidate.segmentIndex = static_cast<int32_t>(s);
    candidate.pointIndex = bestOffset;
    candidate.distance = best;
    candidate.heading = candidate.pieceHeadings[static_cast<size_t>(bestOffset)];
    candidate.headingDifference = 180.0;
    candidate.kept = true;
    candidate.forward = true;
    candidate.nodeA = segment.startCode;
    candidate.nodeB = segment.endCode;
    candidate.oneWay = (flags & 0x3) != 0;
    candidate.carAllowed = (flags & 0x100) != 0;
    candidate.pedestrianAllowed = (flags & 0x400) != 0;
    // bicycleAllowed is true when bit 0x200 is clear, the reverse of the other flags.
    candidate.bicycleAllowed = (flags & 0x200) == 0;
    candidate.inTunnel = (flags & 0x20) != 0;
    candidate.attributeBit1 = (flags & 0x2) != 0;
    candidate.attributeBits6to7 = (flags >> 6) & 3;
    candidate.roadLevel = version;
    candidate.roadType = table.type(index);
    candidate.speedLimitCode = table.speedByte(index);
    candidate.nameTextId = static_cast<int32_t>(segment.valueA);
    candidate.secondNameTextId = static_cast<int32_t>(segment.valueB);
    candidate.countryCode = segment.country;
    candidate.points.reserve(static_cast<size_t>(segment.pointEnd - segment.firstPoint));
    // Adds the box's corner back in 64 bits, so the candidate's points and length are in absolute
    // coordinates.
    for (int32_t k = segment.firstPoint; k < segment.pointEnd; ++k) {
      const MercatorPosition& point = points[static_cast<size_t>(k)];
      candidate.points.push_back({static_cast<int32_t>(static_cast<int64_t>(point.x) + box.x0),
                                  static_cast<int32_t>(static_cast<int64_t>(point.y) + box.y0)});
    }
    for (size_t k = 1; k < candidate.points.size(); ++k) {
      candidate.lengthMetres +=
          greatCircleMetres(candidate.points[k - 1].x, candidate.points[k - 1].y,
                            candidate.points[k].x, candidate.points[k].y);
    }
    out.push_back(std::move(candidate));
    appended = true;
  }
  return appended;
}

// Searches only records A, which stay empty unless the tile was decoded with kPointRecordsA. A
// record's position is its first code without the two low bits, and a record exactly at the radius
// is left out.
void RoadTile::findPointRecordsNear(int32_t x, int32_t y, double radiusMetres,
                                    std::vector<RoadPointRecord>& out) const {
  for (const RoadPointRecord& record : pointRecordsA) {
    int32_t rx = 0;
    int32_t ry = 0;
    BitDeinterleaveTables::deinterleave(record.codes[0] >> 2, rx, ry);
    if (radiusMetres > greatCircleMetres(x, y, rx, ry)) {
      out.push_back(record);
    }
  }
}

bool isDrivingOnLeft(const RoadSegment& segment) {
  return CountryCodeTable::drivesOnLeft(segment.country);
}
