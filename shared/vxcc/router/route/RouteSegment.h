#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"

class RoadTile;
struct RoadAttributeTable;

// A piece of road seen from a route: the route's own items and the roads that leave it at
// a crossing share one packed 24-bit attribute word and the road type.
//
// Attribute word: bits 0-7 speed limit (km/h or mph by country), 8 leg end, 9 attribute
// flag 1 (no headings kept, raised car cost), 10-11 urban class, 12 destination, 13
// right-hand traffic, 14 one-way road, 15-17 attribute class, 18 attribute flag 14, 19-21
// functional-class level, 22-23 unused.
class RouteSegment {
 public:
  static constexpr uint32_t kWordMask = 0xFFFFFF;

  virtual ~RouteSegment() = 0;

  // Bool setters store bit 0 of their argument; value setters keep only their field's bits.
  void setLegEnd(bool value) { setBits(8, 1, value); }
  bool isLegEnd() const { return bits(8, 1) != 0; }
  void setAttributeFlag1(bool value) { setBits(9, 1, value); }
  bool hasAttributeFlag1() const { return bits(9, 1) != 0; }
  void setUrbanClass(uint32_t value) { setBits(10, 3, value); }
  bool isUrban() const { return bits(10, 3) != 0; }
  void setSpeedLimit(uint32_t value) { setBits(0, 0xFF, value); }
  uint32_t getSpeedLimit() const { return bits(0, 0xFF); }
  bool isDestination() const { return bits(12, 1) != 0; }
  void setDestination(bool value) { setBits(12, 1, value); }
  void setOsmType(int32_t value) { osmType = value; }
  int32_t getOsmType() const { return osmType; }
  bool isRightHandTraffic() const { return bits(13, 1) != 0; }
  void setRightHandTraffic(bool value) { setBits(13, 1, value); }
  void setOneWayRoad(bool value) { setBits(14, 1, value); }
  bool isOneWayRoad() const { return bits(14, 1) != 0; }
  void setAttributeClass(uint32_t value) { setBits(15, 7, value); }
  uint32_t getAttributeClass() const { return bits(15, 7); }
  void setAttributeFlag14(bool value) { setBits(18, 1, value); }
  bool hasAttributeFlag14() const { return bits(18, 1) != 0; }
  void setLevel(uint32_t value) { setBits(19, 7, value); }
  uint32_t getLevel() const { return bits(19, 7); }

  // Takes the road type and bits 9, 10-11, 14, 15-17 and 18 from the road attribute
  // record that the routing segment's type word selects (its low 19 bits), bit 13 from the
  // word's sign (clear for left-hand traffic) and the level from its bits 24-26. The speed
  // limit and bits 8 and 12 stay. False, with nothing changed, when the table has no such
  // record.
  bool takeRoadAttributes(const RoadAttributeTable& table, uint32_t segmentTypeWord);

  // Only the low 24 bits are used.
  uint32_t attributeWord = 0;
  // The road type code of the road's attribute record: 9 and 10 motorways, 5 and 310 ferries.
  int32_t osmType = 0;

 protected:
  explicit RouteSegment(uint32_t word) : attributeWord(word) {}
  RouteSegment(const RouteSegment&) = default;
  RouteSegment& operator=(const RouteSegment&) = default;

 private:
  uint32_t bits(unsigned shift, uint32_t mask) const { return (attributeWord >> shift) & mask; }
  void setBits(unsigned shift, uint32_t mask, uint32_t value) {
    attributeWord = ((attributeWord & ~(mask << shift)) | ((value & mask) << shift)) & kWordMask;
  }
};

// A road that leaves the route at a crossing, with its geometry leaving the crossing node.
class Crossroad : public RouteSegment {
 public:
  Crossroad() : RouteSegment(0) {}
  ~Crossroad() override = default;

  // Takes the geometry of a tile segment travelled forward (first to last point) or
  // backward: without a start point the whole segment but the crossing node it leaves,
  // else from the start point (counted from the segment's first point) on. Nothing without
  // a tile or for a segment the tile does not hold.
  void takeGeometry(const RoadTile* roadTile, int32_t segmentIndex, bool forward,
                    int32_t startPointIndex);

  // The first point of `points`; (0, 0) while the geometry has no point.
  MercatorPosition firstPoint{0, 0};
  std::vector<MercatorPosition> points;
};

// One directional segment of a road tile that the route travels, with its geometry, texts
// and what remains of the route after it.
class RouteItem : public RouteSegment {
 public:
  static constexpr uint32_t kFreshWord = 0x2000;
  // matchMarks: the item begins at the start match, ends at the destination match.
  static constexpr uint8_t kBeginsAtStartMatch = 0x1;
  static constexpr uint8_t kEndsAtDestinationMatch = 0x2;

  RouteItem(int32_t tile, int32_t directionalSegment)
      : RouteSegment(kFreshWord), tileId(tile), segDir(directionalSegment) {}
  ~RouteItem() override = default;

  // takeRoadAttributes, then the speed limit and attribute flag 5 of the same record.
  bool takeItemAttributes(const RoadAttributeTable& table, uint32_t segmentTypeWord);

  // Marks the name as set; a non-empty text replaces the name.
  void setName(const std::string& text);
  // Marks the road number as set and splits "ref|second|third" into its parts: each part
  // is set only when it is there and not empty.
  void setRefText(const std::string& text);
  // Appends the tile segment's points in travel order (forward: first to last) to the
  // item, without consecutive duplicates once it holds two points, and every point but
  // the first to the flat x, y list, since the first is the previous segment's last.
  // Nothing happens without a tile or for a segment the tile does not hold.
  void appendGeometry(std::vector<int32_t>& routePoints, const RoadTile* roadTile,
                      int32_t segmentIndex, bool forward);

  int32_t tileId = 0;
  // (segment index << 1) | direction bit; bit 1 travels from the first point to the last.
  int32_t segDir = 0;
  // The track element the item travels on a route along a track, else -1.
  int32_t builderIndex = -1;
  std::vector<MercatorPosition> points;
  // Roads the route could have turned into at the item's end, and the others there.
  std::vector<std::shared_ptr<Crossroad>> allowedCrossroads;
  std::vector<std::shared_ptr<Crossroad>> otherCrossroads;
  uint32_t index = 0;
  int32_t distanceToDestination = 0;
  int32_t timeToDestination = 0;
  // Seconds spent at the exit node, already part of the totals.
  int16_t nodeTime = 0;
  uint8_t attributeFlag5 = 0;
  uint8_t shortSegment = 0;
  uint8_t matchMarks = 0;
  char countryCode[3] = {0, 0, 0};
  // Empty texts stand for no text: an empty part is never stored.
  std::string name;
  int32_t nameTextId = 0;
  std::string ref;
  std::string refSecond;
  std::string refThird;
  // The number of the motorway exit the item leaves by; empty for none.
  std::string exitNumber;
  int32_t refTextId = 0;
  bool nameLoaded = false;
  bool refLoaded = false;
};

// Appends to a flat x, y list the points of one road tile segment from its point
// startPointIndex (counted from the segment's first point) to its last point (forward),
// or from that point back to its first point. Nothing is appended without a tile, for a
// segment the tile does not hold, or for a start point outside the segment.
void copySegmentPoints(const RoadTile* roadTile, std::vector<int32_t>& flatPoints,
                       int32_t segmentIndex, bool forward, int32_t startPointIndex);
