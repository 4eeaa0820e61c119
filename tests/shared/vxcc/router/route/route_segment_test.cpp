/*
 * Checks the per-segment records a route is built from: the 24-bit attribute word that RouteItem
 * and Crossroad share through RouteSegment, item texts split at '|', and geometry copied from a
 * road tile. Geometry tests use handTile, whose points are offsets from the tile box's minimum
 * corner, so (10,0) becomes (1010,2000). appendGeometry builds an item's point list across
 * consecutive segments along with a flat x,y list, copySegmentPoints writes one segment's run into
 * a flat list, and takeGeometry gives a crossroad the points leaving its node. The last test reads
 * attributes from a table of 8-byte records combined with a segment word.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Every setter changes its own bits of the 24-bit word and nothing else; value setters keep
// only their field's width.
TEST(RouteSegmentTest, SettersChangeOnlyTheirField) {
  // Each case pairs a setter and getter with the bits its field owns, an input and the value read
  // back; narrow fields keep their low bits, e.g. 300 & 0xFF = 44 for the speed limit, 9 & 7 = 1
  // for the class, 12 & 7 = 4 for the level, and urban class 6 stores 6 & 3 = 2, read back through
  // isUrban as 1.
  struct Case {
    const char* name;
    std::function<void(RouteSegment&, uint32_t)> set;
    std::function<uint32_t(const RouteSegment&)> get;
    uint32_t fieldMask;
    uint32_t value;
    uint32_t stored;
  };
  const Case cases[] = {
      {"speed limit", &RouteSegment::setSpeedLimit, &RouteSegment::getSpeedLimit, 0xFFu, 300, 44},
      {"attribute class", &RouteSegment::setAttributeClass, &RouteSegment::getAttributeClass,
       0x7u << 15, 9, 1},
      {"level", &RouteSegment::setLevel, &RouteSegment::getLevel, 0x7u << 19, 12, 4},
      {"urban class", &RouteSegment::setUrbanClass,
       [](const RouteSegment& s) -> uint32_t { return s.isUrban(); }, 0x3u << 10, 6, 1},
      {"leg end", [](RouteSegment& s, uint32_t v) { s.setLegEnd(v & 1); },
       [](const RouteSegment& s) -> uint32_t { return s.isLegEnd(); }, 1u << 8, 1, 1},
      {"flag 1", [](RouteSegment& s, uint32_t v) { s.setAttributeFlag1(v & 1); },
       [](const RouteSegment& s) -> uint32_t { return s.hasAttributeFlag1(); }, 1u << 9, 1, 1},
      {"destination", [](RouteSegment& s, uint32_t v) { s.setDestination(v & 1); },
       [](const RouteSegment& s) -> uint32_t { return s.isDestination(); }, 1u << 12, 1, 1},
      {"right-hand traffic", [](RouteSegment& s, uint32_t v) { s.setRightHandTraffic(v & 1); },
       [](const RouteSegment& s) -> uint32_t { return s.isRightHandTraffic(); }, 1u << 13, 1, 1},
      {"one-way", [](RouteSegment& s, uint32_t v) { s.setOneWayRoad(v & 1); },
       [](const RouteSegment& s) -> uint32_t { return s.isOneWayRoad(); }, 1u << 14, 1, 1},
      {"flag 14", [](RouteSegment& s, uint32_t v) { s.setAttributeFlag14(v & 1); },
       [](const RouteSegment& s) -> uint32_t { return s.hasAttributeFlag14(); }, 1u << 18, 1, 1},
  };
  for (const Case& c : cases) {
    // All zero, all 24 bits set, and an alternating pattern: in each the bits outside the field
    // must match the start word, and nothing may appear above bit 23.
    for (const uint32_t before : {0u, 0xFFFFFFu, 0x5A5A5Au}) {
      Crossroad segment;
      segment.attributeWord = before;
      c.set(segment, c.value);
      EXPECT_EQ(c.get(segment), c.stored) << c.name;
      EXPECT_EQ(segment.attributeWord & ~c.fieldMask, before & ~c.fieldMask) << c.name;
      EXPECT_EQ(segment.attributeWord & ~RouteSegment::kWordMask, 0u) << c.name;
    }
  }
}

// Class values 1, 2 and 3 all read as urban; 0 does not.
TEST(RouteSegmentTest, UrbanForEveryNonZeroClass) {
  Crossroad segment;
  for (uint32_t value = 0; value < 4; ++value) {
    segment.setUrbanClass(value);
    EXPECT_EQ(segment.isUrban(), value != 0) << value;
  }
}

// A new item has just bit 13 (0x2000), right-hand traffic, set and builderIndex at -1, while a new
// Crossroad starts at 0.
TEST(RouteSegmentTest, FreshItemKeepsRightOnlyAndFreshCrossroadNothing) {
  const RouteItem item(3, 9);
  EXPECT_EQ(item.attributeWord, 0x2000u);
  EXPECT_TRUE(item.isRightHandTraffic());
  EXPECT_FALSE(item.isLegEnd() || item.hasAttributeFlag1() || item.isUrban() ||
               item.isDestination() || item.isOneWayRoad() || item.hasAttributeFlag14());
  EXPECT_EQ(item.getSpeedLimit() + item.getAttributeClass() + item.getLevel(), 0u);
  EXPECT_EQ(item.builderIndex, -1);
  EXPECT_EQ(Crossroad().attributeWord, 0u);
}

// Text is cut at '|' into ref, refSecond and refThird; empty pieces stay empty in their place, so
// "A1||x" puts x third, and refLoaded is set even for an empty text.
TEST(RouteItemTest, RoadNumberTextSplits) {
  const struct {
    const char* text;
    const char* ref;
    const char* second;
    const char* third;
  } cases[] = {
      {"A1", "A1", "", ""},     {"A1|E45|Nord", "A1", "E45", "Nord"},
      {"|E45", "", "E45", ""},  {"A1|", "A1", "", ""},
      {"A1||x", "A1", "", "x"}, {"A1|E45|", "A1", "E45", ""},
      {"||x", "", "", "x"},     {"|", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    RouteItem item(0, 0);
    item.setRefText(c.text);
    EXPECT_TRUE(item.refLoaded) << c.text;
    EXPECT_EQ(item.ref, c.ref) << c.text;
    EXPECT_EQ(item.refSecond, c.second) << c.text;
    EXPECT_EQ(item.refThird, c.third) << c.text;
  }
}

// An empty name marks the name loaded but keeps the text already stored.
TEST(RouteItemTest, EmptyNameMarksLoadedAndKeepsTheName) {
  RouteItem item(0, 0);
  item.setName("Rue Grimaldi");
  item.setName("");
  EXPECT_TRUE(item.nameLoaded);
  EXPECT_EQ(item.name, "Rue Grimaldi");
}

// Segment 0 runs (0,0) (10,0) (20,0), segment 1 (20,0) (20,10), segment 2 holds three equal
// points, segment 3 points past the tile's points; the origin is (1000, 2000).
RoadTile handTile() {
  // Box corner (1000,2000); a segment's points run from firstPoint up to but excluding pointEnd.
  // Segment 3 reaches 12 while the tile has eight points, for the out-of-range cases.
  RoadTile tile;
  tile.box = {1000, 2000, 1100, 2100};
  tile.points = {{0, 0}, {10, 0}, {20, 0}, {20, 0}, {20, 10}, {5, 5}, {5, 5}, {5, 5}};
  tile.segments.resize(4);
  tile.segments[0].firstPoint = 0;
  tile.segments[0].pointEnd = 3;
  tile.segments[1].firstPoint = 3;
  tile.segments[1].pointEnd = 5;
  tile.segments[2].firstPoint = 5;
  tile.segments[2].pointEnd = 8;
  tile.segments[3].firstPoint = 6;
  tile.segments[3].pointEnd = 12;
  return tile;
}

// The flat list leaves out a segment's first point, taken as the node already written, while
// points starts with it when empty. Segment 1 begins at (20,0), equal to the last point, so that
// node appears once: four points, three flat pairs.
TEST(RouteItemTest, ConsecutiveSegmentsAddTheirSharedNodeOnce) {
  const RoadTile tile = handTile();
  RouteItem item(0, 1);
  std::vector<int32_t> flat;
  item.appendGeometry(flat, &tile, 0, true);
  item.appendGeometry(flat, &tile, 1, true);
  EXPECT_EQ(flat, (std::vector<int32_t>{1010, 2000, 1020, 2000, 1020, 2010}));
  EXPECT_EQ(item.points, (std::vector<MercatorPosition>{
                             {1000, 2000}, {1010, 2000}, {1020, 2000}, {1020, 2010}}));

  // Going backward reverses the run: points start at (1020,2000) and the flat list again omits
  // that first node.
  RouteItem backward(0, 0);
  flat.clear();
  backward.appendGeometry(flat, &tile, 0, false);
  EXPECT_EQ(backward.points,
            (std::vector<MercatorPosition>{{1020, 2000}, {1010, 2000}, {1000, 2000}}));
  EXPECT_EQ(flat, (std::vector<int32_t>{1010, 2000, 1000, 2000}));
}

// Three equal points leave two in points and two x,y pairs in flat, so equal points are not all
// collapsed into one.
TEST(RouteItemTest, DuplicatePointsAreDroppedFromTheSecondPointOn) {
  const RoadTile tile = handTile();
  RouteItem item(0, 5);
  std::vector<int32_t> flat;
  item.appendGeometry(flat, &tile, 2, true);
  EXPECT_EQ(item.points, (std::vector<MercatorPosition>{{1005, 2005}, {1005, 2005}}));
  EXPECT_EQ(flat.size(), 4u);
}

// A negative segment, a segment whose range runs past the tile's points (3), an index past the
// segment list (4) and a null tile all leave both lists untouched.
TEST(RouteItemTest, MissingTileOrSegmentAppendsNothing) {
  const RoadTile tile = handTile();
  for (const int32_t segment : {-1, 3, 4}) {
    RouteItem item(0, 0);
    std::vector<int32_t> flat;
    item.appendGeometry(flat, &tile, segment, true);
    EXPECT_TRUE(item.points.empty() && flat.empty()) << segment;
  }
  RouteItem item(0, 0);
  std::vector<int32_t> flat;
  item.appendGeometry(flat, nullptr, 0, true);
  EXPECT_TRUE(item.points.empty() && flat.empty());
}

// start indexes into the segment: forward copies from it to the last point, backward from it to
// the first, both inclusive. start 3 on a three-point segment or -1 copies nothing. The leading 7
// shows points are appended after existing content.
TEST(CopySegmentPointsTest, FromAPointToEitherEnd) {
  const RoadTile tile = handTile();
  const struct {
    int32_t segment;
    bool forward;
    int32_t start;
    std::vector<int32_t> expected;
  } cases[] = {
      {0, true, 0, {1000, 2000, 1010, 2000, 1020, 2000}},
      {0, true, 1, {1010, 2000, 1020, 2000}},
      {0, false, 1, {1010, 2000, 1000, 2000}},
      {0, false, 2, {1020, 2000, 1010, 2000, 1000, 2000}},
      {0, true, 2, {1020, 2000}},
      {0, true, 3, {}},
      {0, true, -1, {}},
      {3, true, 0, {}},
      {9, true, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> flat{7};
    copySegmentPoints(&tile, flat, c.segment, c.forward, c.start);
    std::vector<int32_t> expected{7};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(flat, expected) << c.segment << " " << c.forward << " " << c.start;
  }
  std::vector<int32_t> flat;
  copySegmentPoints(nullptr, flat, 0, true, 0);
  EXPECT_TRUE(flat.empty());
}

// With start -1 the crossroad takes the points after the node it leaves: forward drops
// (1000,2000), backward starts at the far end and drops (1020,2000). An explicit start copies from
// that point inclusive. firstPoint is the first point taken, or (0,0) when none are.
TEST(CrossroadTest, GeometryLeavesTheCrossingNode) {
  const RoadTile tile = handTile();
  const struct {
    int32_t segment;
    bool forward;
    int32_t start;
    std::vector<MercatorPosition> points;
  } cases[] = {
      {0, true, -1, {{1010, 2000}, {1020, 2000}}},
      {0, false, -1, {{1010, 2000}, {1000, 2000}}},
      {1, true, -1, {{1020, 2010}}},
      {0, true, 0, {{1000, 2000}, {1010, 2000}, {1020, 2000}}},
      {0, false, 2, {{1020, 2000}, {1010, 2000}, {1000, 2000}}},
      {3, true, -1, {}},
  };
  for (const auto& c : cases) {
    Crossroad crossroad;
    crossroad.takeGeometry(&tile, c.segment, c.forward, c.start);
    EXPECT_EQ(crossroad.points, c.points) << c.segment << " " << c.forward << " " << c.start;
    const MercatorPosition first = c.points.empty() ? MercatorPosition{0, 0} : c.points[0];
    EXPECT_EQ(crossroad.firstPoint, first);
  }
}

TEST(RouteSegmentTest, AttributesFromTheRecordAndTheSegmentWord) {
  // Record 1: flags with bits 0, 1, 5, 6, 7 and 14, speed 50, fourth byte 0x0B, type 9.
  const uint8_t records[] = {0, 0, 0, 0, 0, 0, 0, 0, 0xE3, 0x40, 50, 0x0B, 9, 0, 0, 0};
  // Two records of eight bytes, so record index 2 lies past the table.
  const RoadAttributeTable table{records, 2};
  // Record 1, level 0x2B (low bits 3), left-hand traffic.
  const uint32_t leftHandWord = 0x80000000u | (0x2Bu << 24) | 1u;

  RouteItem item(1, 2);
  // The item takes OSM type 9 and speed 50 from the record, level 3 and left-hand traffic from the
  // word, and leg end and destination stay clear.
  ASSERT_TRUE(item.takeItemAttributes(table, leftHandWord));
  EXPECT_EQ(item.getOsmType(), 9);
  EXPECT_TRUE(item.hasAttributeFlag1() && item.isUrban() && item.isOneWayRoad() &&
              item.hasAttributeFlag14());
  EXPECT_EQ(item.getAttributeClass(), 3u);
  EXPECT_EQ(item.getLevel(), 3u);
  EXPECT_FALSE(item.isRightHandTraffic());
  EXPECT_EQ(item.getSpeedLimit(), 50u);
  EXPECT_EQ(item.attributeFlag5, 1);
  EXPECT_FALSE(item.isLegEnd() || item.isDestination());

  Crossroad crossroad;
  // Word 1 keeps right-hand traffic and puts no speed or level in, so the expected word is 0x200 |
  // 0xC00 | 0x2000 | 0x4000 | 0x18000 | 0x40000 = 0x5EE00.
  ASSERT_TRUE(crossroad.takeRoadAttributes(table, 1u));
  EXPECT_TRUE(crossroad.isRightHandTraffic());
  EXPECT_EQ(crossroad.getSpeedLimit(), 0u);
  EXPECT_EQ(crossroad.attributeWord,
            (1u << 9) | (3u << 10) | (1u << 13) | (1u << 14) | (3u << 15) | (1u << 18));

  RouteItem untouched(1, 2);
  // Record 2 is outside the two-record table: the call returns false and the fresh word 0x2000 is
  // left as it was.
  EXPECT_FALSE(untouched.takeItemAttributes(table, 2u));
  EXPECT_EQ(untouched.attributeWord, 0x2000u);
}

}  // namespace
