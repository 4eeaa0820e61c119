/*
 * Fills route items and crossroads from a road tile and the road attribute table. Attribute
 * setters pack a table record and the segment type word into the 24-bit word. Each geometry reader
 * checks the segment's point range first, then reads points as tile origin plus stored offset.
 * Crossroads copy their points through copySegmentPoints.
 */
#include "shared/vxcc/router/route/RouteSegment.h"

#include <exception>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"

namespace {

// The routing segment's type word: attribute record index, level, left-hand traffic.
constexpr uint32_t kAttributeIndexMask = 0x7FFFF;
constexpr unsigned kLevelShift = 24;
constexpr uint32_t kLeftHandBit = 1u << 31;
// Flag bits of the road attribute record.
constexpr unsigned kOneWayFlag = 0;
constexpr unsigned kFlag1 = 1;
constexpr unsigned kFlag5 = 5;
constexpr unsigned kUrbanShift = 6;
constexpr unsigned kFlag14 = 14;

bool flagBit(uint16_t flags, unsigned bit) {
  return ((flags >> bit) & 1u) != 0;
}

// The tile's points of one segment as [first, end) indexes into its point table; false for
// a segment the tile does not hold or one pointing outside its points (damaged bytes).
bool segmentPointRange(const RoadTile& tile, int32_t segmentIndex, int32_t& first, int32_t& end) {
  if (segmentIndex < 0 || static_cast<std::size_t>(segmentIndex) >= tile.segments.size()) {
    return false;
  }
  const RoadSegment& segment = tile.segments[static_cast<std::size_t>(segmentIndex)];
  // A range is accepted only when 0 <= firstPoint <= pointEnd <= points.size(); an empty range
  // with equal ends also passes.
  if (segment.firstPoint < 0 || segment.pointEnd < segment.firstPoint ||
      static_cast<std::size_t>(segment.pointEnd) > tile.points.size()) {
    return false;
  }
  first = segment.firstPoint;
  end = segment.pointEnd;
  return true;
}

// Origin plus stored offset; a sum past the int range is held at its edge.
MercatorPosition absolutePoint(const RoadTile& tile, int32_t index) {
  // The index must lie in the tile's points, which ranges from segmentPointRange ensure. Summing
  // in double lets an origin of 2147483000 plus an offset of 1000 give 2147483647 instead of
  // wrapping.
  const MercatorPosition& offset = tile.points[static_cast<std::size_t>(index)];
  return {saturatingTruncate(static_cast<double>(tile.box.x0) + offset.x),
          saturatingTruncate(static_cast<double>(tile.box.y0) + offset.y)};
}

}  // namespace

RouteSegment::~RouteSegment() = default;

bool RouteSegment::takeRoadAttributes(const RoadAttributeTable& table, uint32_t segmentTypeWord) {
  // The low 19 bits pick the record; bits 24 and up carry the level, and bit 31 the traffic side.
  const uint32_t record = segmentTypeWord & kAttributeIndexMask;
  // This is checked before any setter runs, so a missing record leaves the word and the road type
  // untouched.
  if (!table.contains(record)) {
    return false;
  }
  const uint16_t flags = table.flags(record);
  osmType = table.type(record);
  setAttributeFlag1(flagBit(flags, kFlag1));
  // The field keeps two bits, so this stores flag bits 6 and 7: flags 0x00C0 give urban class 3.
  setUrbanClass(flags >> kUrbanShift);
  setOneWayRoad(flagBit(flags, kOneWayFlag));
  setAttributeClass(table.flagByte(record));
  setAttributeFlag14(flagBit(flags, kFlag14));
  setRightHandTraffic((segmentTypeWord & kLeftHandBit) == 0);
  // Only three bits are kept: word 0x0B000000 gives level 3, since bit 27 is dropped.
  setLevel(segmentTypeWord >> kLevelShift);
  return true;
}

void Crossroad::takeGeometry(const RoadTile* roadTile, int32_t segmentIndex, bool forward,
                             int32_t startPointIndex) {
  int32_t first = 0;
  int32_t end = 0;
  if (roadTile == nullptr || !segmentPointRange(*roadTile, segmentIndex, first, end)) {
    return;
  }
  // The crossing node is the segment's first point travelled forward, its last backward.
  const int32_t start = startPointIndex >= 0 ? startPointIndex : forward ? 1 : end - first - 2;
  std::vector<int32_t> flat;
  // Without a start point, a five-point segment starts at 1 going forward (points 1 to 4) or at 3
  // going backward (points 3 down to 0), leaving out the crossing node.
  copySegmentPoints(roadTile, flat, segmentIndex, forward, start);
  // The list is empty when the start lies outside the segment, as for a one-point segment (start 1
  // or -1); points and firstPoint then stay as they were.
  if (flat.empty()) {
    return;
  }
  firstPoint = {flat[0], flat[1]};
  for (std::size_t k = 0; k + 1 < flat.size(); k += 2) {
    points.push_back({flat[k], flat[k + 1]});
  }
}

bool RouteItem::takeItemAttributes(const RoadAttributeTable& table, uint32_t segmentTypeWord) {
  if (!takeRoadAttributes(table, segmentTypeWord)) {
    return false;
  }
  const uint32_t record = segmentTypeWord & kAttributeIndexMask;
  setSpeedLimit(table.speedByte(record));
  attributeFlag5 = flagBit(table.flags(record), kFlag5) ? 1 : 0;
  return true;
}

void RouteItem::setName(const std::string& text) {
  nameLoaded = true;
  if (!text.empty()) {
    name = text;
  }
}

void RouteItem::setRefText(const std::string& text) {
  refLoaded = true;
  if (text.empty()) {
    return;
  }
  // Traces: "A|B|C" sets ref A, refSecond B and refThird C; "A||C" sets A and C; "|B" sets only
  // refSecond; "A|" sets only ref. Parts not found keep their earlier values.
  try {
    const std::size_t n = text.size();
    const std::size_t p = text.find('|');
    if (p == std::string::npos) {
      ref = text;
      return;
    }
    const std::size_t q = text.find('|', p + 1);
    if (q != std::string::npos && q < n - 1) {
      refThird = text.substr(q + 1);
    }
    if (p < n - 1 && q != p + 1) {
      refSecond = text.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
    }
    if (p > 0) {
      ref = text.substr(0, p);
    }
  } catch (const std::exception& failure) {
    // A failure keeps whatever parts were assigned before it; refThird and refSecond are assigned
    // before ref.
    engineLog(EngineLogModule::Router, "Exception processing street name ref %s", failure.what());
  }
}

void RouteItem::appendGeometry(std::vector<int32_t>& routePoints, const RoadTile* roadTile,
                               int32_t segmentIndex, bool forward) {
  int32_t first = 0;
  int32_t end = 0;
  if (roadTile == nullptr || !segmentPointRange(*roadTile, segmentIndex, first, end)) {
    return;
  }
  const int32_t count = end - first;
  for (int32_t k = 0; k < count; ++k) {
    const MercatorPosition point = absolutePoint(*roadTile, forward ? first + k : end - 1 - k);
    if (points.size() < 2 || point != points.back()) {
      points.push_back(point);
    }
    if (k > 0) {
      routePoints.push_back(point.x);
      routePoints.push_back(point.y);
    }
  }
}

void copySegmentPoints(const RoadTile* roadTile, std::vector<int32_t>& flatPoints,
                       int32_t segmentIndex, bool forward, int32_t startPointIndex) {
  int32_t first = 0;
  int32_t end = 0;
  // startPointIndex is relative to the segment, so it must lie in [0, pointEnd - firstPoint).
  if (roadTile == nullptr || !segmentPointRange(*roadTile, segmentIndex, first, end) ||
      startPointIndex < 0 || startPointIndex >= end - first) {
    return;
  }
  const int32_t start = first + startPointIndex;
  const int32_t last = forward ? end - 1 : first;
  const int32_t step = forward ? 1 : -1;
  // The loop stops only on reaching last, which a checked start always reaches in its direction.
  // Example: with first = 10, five points and start 2, forward reads 12 to 14 and backward reads
  // 12 down to 10.
  for (int32_t k = start;; k += step) {
    const MercatorPosition point = absolutePoint(*roadTile, k);
    flatPoints.push_back(point.x);
    flatPoints.push_back(point.y);
    if (k == last) {
      break;
    }
  }
}
