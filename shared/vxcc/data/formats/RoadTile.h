#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/data/formats/TileBox.h"

// Which optional parts RoadTile::decode keeps.
namespace RoadTileDecodeOptions {
inline constexpr uint32_t kLinkRecords = 0x1;
inline constexpr uint32_t kElementBoxes = 0x2;
// Element links that name no tile get this tile's id.
inline constexpr uint32_t kCompleteElementLinks = 0x4;
inline constexpr uint32_t kPointRecordsA = 0x8;
// Reads the ".wng" companion file beside the tile.
inline constexpr uint32_t kCompanionRecords = 0x10;
// Reads through the trailing sections without keeping anything of its own.
inline constexpr uint32_t kTrailingSections = 0x80;
inline constexpr uint32_t kPointRecordsB = 0x100;
}  // namespace RoadTileDecodeOptions

// A road between junctions: a run of segments sharing its attributes and values.
struct RoadElement {
  uint16_t firstSegment = 0;
  uint16_t segmentCount = 0;
  uint16_t firstLinkRecord = 0;
  uint8_t linkRecordCount = 0;
  // Bits 0-19 tile id, bits 20-31 element index; 0 names no element.
  uint32_t elementLink = 0;
  uint32_t subgroupWord = 0;
  uint8_t flags = 0;
  // Absolute coordinates, kept with kElementBoxes; otherwise the empty box.
  TileBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

// One polyline between two shared points; its points are points[firstPoint, pointEnd).
struct RoadSegment {
  uint64_t startCode = 0;
  uint64_t endCode = 0;
  uint32_t attributeIndex = 0;
  int32_t firstPoint = 0;
  int32_t pointEnd = 0;
  uint32_t valueA = 0;
  uint32_t valueB = 0;
  int16_t country = 0;
  int16_t groupValue = 0;
  int32_t extraValue = 0;
  uint32_t valueC = 0;
  uint32_t valueD = 0;
};

struct TileEntryLink {
  uint32_t firstWord = 0;
  uint32_t secondWord = 0;
  uint16_t value = 0;
};

// Three running codes (their two low bits included) and two bytes.
struct RoadPointRecord {
  uint64_t codes[3] = {0, 0, 0};
  uint8_t bytes[2] = {0, 0};
};

// A segment found near a point: the caller's tile reference, the segment and the 0-based
// offset of its nearest sub-segment. The router's and matcher's segment records take these
// three values.
struct NearSegment {
  int32_t tileReference = 0;
  int32_t segmentIndex = 0;
  int32_t subSegment = 0;
};

// Elements [firstElement, firstElement + elementCount) share one attribute type.
struct AttributeRun {
  uint16_t type = 0;
  uint16_t firstElement = 0;
  uint16_t elementCount = 0;
};

// The road network of one tile, decoded from a ".rng" body.
//
// Body: head (major version, optional 2-byte extended head with the minor version), box,
// then varints: high id part, element count E, segment count S, point count, group count;
// groups of subgroups of elements; each element its segment count, attribute index, a flag
// byte (bit 0 value A, 1 value B, 2 element link, 3 extra values, 4 value C, 5 value D),
// the flagged values and its first point; each segment its extra value, inner points and
// end point, coded as running-code deltas. Trailing sections: point records A, link
// entries, a reserved word and point records B.
//
// The body comes from a download or a package: every count is checked against the bytes
// left before anything is allocated, and damage makes decode answer false.
class RoadTile {
 public:
  static constexpr uint32_t kMaxSegments = 65536;

  // Decodes the body at the stream's cursor. An empty stream prints "Cannot read tile %d!"
  // and keeps what the tile held. `companionFolder` is the cache folder (with its trailing
  // "/") that the ".wng" file is read from under kCompanionRecords. False when the body is
  // empty or damaged; a damaged tile must be dropped.
  bool decode(MemoryStream& stream, int32_t tileId, uint32_t options,
              const std::string& companionFolder = {});

  // Builds the attribute runs and type set from the table and ORs the high id part into
  // values A, B and C. Binding twice gives the same tile. A type of 512 or more, or an
  // attribute index past the table, logs "bitset set argument out of range" with the tile
  // id and answers false: the caller drops the tile.
  bool bindAttributes(const RoadAttributeTable& table);

  // The element's points: from its first segment's first point to its last segment's end.
  void getRoadPoints(uint32_t element, const MercatorPosition*& begin,
                     const MercatorPosition*& end) const;
  void getRoadPointRange(uint32_t element, int32_t& first, int32_t& end) const;
  // The last element whose first segment is not above the segment; null without elements.
  const RoadElement* getElementOfSegment(uint32_t segment, uint32_t& elementIndex) const;

  // Adds every segment nearer to (x, y) than maxDistance (map units) to `found` as
  // {distance, {tileReference, segment, nearest sub-segment}}, equal distances after those
  // present. Stops with false when keepRunning reads false after a segment. In mode 1 a tile
  // with nothing in range still adds its nearest segment (false is answered then). True when
  // any segment was added in range.
  bool findSegmentsNear(int32_t x, int32_t y, std::multimap<float, NearSegment>& found,
                        float maxDistance, int32_t tileReference, int32_t mode,
                        const std::atomic<bool>* keepRunning) const;
  // The nearest segment with a name or a road number (low 20 bits of value A or B), except
  // ferries and named construction (types 5, 310, 319). Distance in map units.
  bool findNearestSegment(int32_t x, int32_t y, uint32_t& segment, float& distance,
                          const RoadAttributeTable& table) const;
  // Appends a matching candidate for every segment within maxMetres of (x, y) whose
  // attribute index lies in the table: its nearest piece in pointIndex, with that piece's
  // distance in metres and bearing, kept and forward, heading difference 180. True when
  // any was appended.
  bool collectSegmentsForMatching(const RoadAttributeTable& table, int32_t tileReference, int32_t x,
                                  int32_t y, float maxMetres,
                                  std::vector<SegmentForMatching>& out) const;
  // Appends the point records A lying strictly within radiusMetres of (x, y).
  void findPointRecordsNear(int32_t x, int32_t y, double radiusMetres,
                            std::vector<RoadPointRecord>& out) const;

  int32_t tileId = 0;
  uint8_t version = 0;
  uint8_t minorVersion = 0;
  TileBox box;
  uint32_t highIdPart = 0;
  std::vector<AttributeRun> attributeRuns;
  std::bitset<512> attributeTypes;
  std::vector<RoadElement> elements;
  std::vector<RoadSegment> segments;
  std::vector<uint64_t> companionRecords;
  std::vector<RoadPointRecord> pointRecordsA;
  std::vector<RoadPointRecord> pointRecordsB;
  // Relative to the box's minimum corner.
  std::vector<MercatorPosition> points;
  std::vector<TileEntryLink> linkRecords;

 private:
  struct Reader;
  void readCompanionRecords(const std::string& companionFolder);
};

// True when the segment's country keeps left; false for a number outside the country table.
bool isDrivingOnLeft(const RoadSegment& segment);
