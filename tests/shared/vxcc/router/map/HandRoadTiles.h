#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"

// Road tiles built in memory for the routing map's packing step, without the map compiler.
namespace hand_tiles {

// A node key: the Morton code of the position above the two bits that keep apart nodes
// sharing it.
inline uint64_t keyOf(int32_t x, int32_t y, uint32_t twin = 0) {
  return positionCode(x, y) << 2 | (twin & 3);
}

// Road types by attribute index: a plain road, a roundabout (flag bit 1), and the two ferry
// types; the last three take no headings.
enum RoadType : uint32_t { kPlain = 0, kRoundabout = 1, kFerry = 2, kFerry310 = 3, kTypeCount = 4 };

inline const RoadAttributeTable& attributes() {
  static const uint8_t records[kTypeCount * RoadAttributeTable::kRecordBytes] = {
      0, 0, 50, 0, 1,  0, 0, 0,  // plain
      2, 0, 50, 0, 1,  0, 0, 0,  // roundabout
      0, 0, 0,  0, 5,  0, 0, 0,  // ferry
      0, 0, 0,  0, 54, 1, 0, 0,  // ferry 310
  };
  static const RoadAttributeTable table{records, kTypeCount};
  return table;
}

struct Segment {
  // Absolute Mercator points.
  std::vector<MercatorPosition> points;
  uint32_t roadType = kPlain;
  int16_t country = 0;
  uint32_t speedWord = 0;
  uint32_t attributeWord = 0;
  // Keys of the end nodes; taken from the end points when 0.
  uint64_t startKey = 0;
  uint64_t endKey = 0;
};

// A tile whose origin is the box's minimum corner; its points are stored relative to it.
inline RoadTile tile(const std::vector<Segment>& segments, MercatorPosition origin = {0, 0}) {
  RoadTile tile;
  tile.box = {origin.x, origin.y, origin.x + (1 << 16), origin.y + (1 << 16)};
  for (const Segment& source : segments) {
    RoadSegment segment;
    segment.firstPoint = static_cast<int32_t>(tile.points.size());
    for (const MercatorPosition& point : source.points) {
      tile.points.push_back({point.x - origin.x, point.y - origin.y});
    }
    segment.pointEnd = static_cast<int32_t>(tile.points.size());
    segment.attributeIndex = source.roadType;
    segment.country = source.country;
    segment.extraValue = static_cast<int32_t>(source.speedWord);
    segment.valueD = source.attributeWord;
    const MercatorPosition& first = source.points.front();
    const MercatorPosition& last = source.points.back();
    segment.startCode = source.startKey != 0 ? source.startKey : keyOf(first.x, first.y);
    segment.endCode = source.endKey != 0 ? source.endKey : keyOf(last.x, last.y);
    tile.segments.push_back(segment);
  }
  return tile;
}

inline RoadPointRecord restriction(uint64_t via, uint8_t kind, uint8_t classByte = 0) {
  RoadPointRecord record;
  record.codes[0] = via;
  record.bytes[0] = kind;
  record.bytes[1] = classByte;
  return record;
}

}  // namespace hand_tiles
