/*
 * Exercises RoadTile's lookups on tiles assembled in memory rather than decoded. The tests cover
 * attribute binding into runs of equally typed elements, element segment and point ranges, near
 * and nearest segment searches, map-matching candidate records, point records within a radius, and
 * the country code table with its left-hand traffic check. tileOfElements gives each element one
 * two-point segment along relative y = 0 with its own attribute index. Attributes builds the
 * 8-byte records those indices select, so each test picks road types by position.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadTile.h"

namespace {

// Attribute records of the given types, flags 0.
struct Attributes {
  std::vector<uint8_t> bytes;
  // Each record is 8 bytes, with the type little-endian in bytes 4 and 5; table() counts whole
  // records only.
  explicit Attributes(std::vector<int> types) {
    for (int type : types) {
      const uint8_t record[8] = {
          0, 0, 0, 0, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0, 0};
      bytes.insert(bytes.end(), record, record + 8);
    }
  }
  RoadAttributeTable table() const { return {bytes.data(), bytes.size() / 8}; }
};

// One segment per element along y = 0 (relative); element e's segment runs from
// (10 e, 0) to (10 e + 5, 0) and uses attribute index e.
RoadTile tileOfElements(size_t count) {
  RoadTile tile;
  tile.tileId = 9;
  // Points are stored relative to this box. getRoadPoints returns them as stored, while
  // collectSegmentsForMatching adds the box origin.
  tile.box = {1000, 2000, 3000, 4000};
  tile.highIdPart = 3;
  for (size_t e = 0; e < count; ++e) {
    RoadElement element;
    element.firstSegment = static_cast<uint16_t>(e);
    element.segmentCount = 1;
    tile.elements.push_back(element);
    RoadSegment segment;
    segment.attributeIndex = static_cast<uint32_t>(e);
    segment.firstPoint = static_cast<int32_t>(tile.points.size());
    segment.pointEnd = segment.firstPoint + 2;
    // valueA starts at e + 1 so that the binding test can see it rewritten.
    segment.valueA = static_cast<uint32_t>(e + 1);
    tile.segments.push_back(segment);
    tile.points.push_back({static_cast<int32_t>(10 * e), 0});
    tile.points.push_back({static_cast<int32_t>(10 * e + 5), 0});
  }
  return tile;
}

TEST(RoadTileQueriesTest, BindingBuildsRunsOnce) {
  RoadTile tile = tileOfElements(4);
  // Types 7, 7, 3, 7 give three runs: 7 over elements 0 and 1, 3 over element 2, then 7 again over
  // element 3, because a run only joins neighbours. attributeTypes still holds just the two
  // distinct types.
  const Attributes attributes({7, 7, 3, 7});
  ASSERT_TRUE(tile.bindAttributes(attributes.table()));
  ASSERT_EQ(tile.attributeRuns.size(), 3u);
  const std::vector<std::array<int, 3>> runs = {
      {tile.attributeRuns[0].type, tile.attributeRuns[0].firstElement,
       tile.attributeRuns[0].elementCount},
      {tile.attributeRuns[1].type, tile.attributeRuns[1].firstElement,
       tile.attributeRuns[1].elementCount},
      {tile.attributeRuns[2].type, tile.attributeRuns[2].firstElement,
       tile.attributeRuns[2].elementCount}};
  EXPECT_EQ(runs, (std::vector<std::array<int, 3>>{{7, 0, 2}, {3, 2, 1}, {7, 3, 1}}));
  EXPECT_TRUE(tile.attributeTypes.test(7));
  EXPECT_TRUE(tile.attributeTypes.test(3));
  EXPECT_EQ(tile.attributeTypes.count(), 2u);
  // Binding turns segment 1's valueA of 2 into (3 << 20) | 2.
  EXPECT_EQ(tile.segments[1].valueA, (3u << 20) | 2u);
  // A second binding leaves the runs and valueA exactly as the first left them.
  ASSERT_TRUE(tile.bindAttributes(attributes.table()));
  EXPECT_EQ(tile.attributeRuns.size(), 3u);
  EXPECT_EQ(tile.segments[1].valueA, (3u << 20) | 2u);
}

TEST(RoadTileQueriesTest, TypesOutOfRangeFailTheBinding) {
  RoadTile tile = tileOfElements(2);
  // Type 600 fails the binding and leaves no runs, while 511 passes below.
  EXPECT_FALSE(tile.bindAttributes(Attributes({7, 600}).table()));
  EXPECT_TRUE(tile.attributeRuns.empty());
  // An attribute index past the table is the same error.
  EXPECT_FALSE(tile.bindAttributes(Attributes({7}).table()));
  EXPECT_TRUE(tile.bindAttributes(Attributes({7, 511}).table()));
}

TEST(RoadTileQueriesTest, ElementsAndTheirPoints) {
  RoadTile tile = tileOfElements(3);
  uint32_t index = 99;
  ASSERT_NE(tile.getElementOfSegment(2, index), nullptr);
  EXPECT_EQ(index, 2u);
  tile.elements[2].firstSegment = 1;  // elements 1 and 2 both start at segment 1: the last wins
  ASSERT_NE(tile.getElementOfSegment(1, index), nullptr);
  EXPECT_EQ(index, 2u);
  int32_t first = 0;
  int32_t end = 0;
  // Element 0's single segment covers points [0, 2).
  tile.getRoadPointRange(0, first, end);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, 2);
  const MercatorPosition* begin = nullptr;
  const MercatorPosition* stop = nullptr;
  // Points come back without the box origin, so element 1 starts at x = 10.
  tile.getRoadPoints(1, begin, stop);
  EXPECT_EQ(stop - begin, 2);
  EXPECT_EQ(begin->x, 10);
  RoadTile empty;
  EXPECT_EQ(empty.getElementOfSegment(0, index), nullptr);
}

TEST(RoadTileQueriesTest, SegmentsNearAPoint) {
  RoadTile tile = tileOfElements(3);
  // Segment 1 becomes two equal points: skipped by the near search, a point for the nearest.
  tile.points[3] = tile.points[2];
  std::multimap<float, NearSegment> found;
  // The query is at relative (10, 3). Segment 0 ends at (5, 0), 5.83 away, and segment 2 starts at
  // (20, 0), 10.44 away, which is within 11. Degenerate segment 1 is left out. Results are keyed
  // by distance, so begin() is the closest, and 77 comes back as tileReference.
  ASSERT_TRUE(tile.findSegmentsNear(1000 + 10, 2000 + 3, found, 11.0f, 77, 0, nullptr));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_FLOAT_EQ(found.begin()->first, std::hypot(5.0f, 3.0f));
  EXPECT_EQ(found.begin()->second.tileReference, 77);
  for (const auto& [distance, segment] : found) {
    EXPECT_NE(segment.segmentIndex, 1);
  }
  const Attributes attributes({7, 7, 7});
  uint32_t nearest = 99;
  float distance = 0.0f;
  ASSERT_TRUE(tile.findNearestSegment(1000 + 10, 2000 + 3, nearest, distance, attributes.table()));
  // The degenerate segment counts as the point (10, 0), 3 away and nearer than the others.
  EXPECT_EQ(nearest, 1u);
  EXPECT_FLOAT_EQ(distance, 3.0f);
  // Ferries do not count as the nearest named road.
  ASSERT_TRUE(tile.findNearestSegment(1000 + 10, 2000 + 3, nearest, distance,
                                      Attributes({7, 5, 7}).table()));
  EXPECT_NE(nearest, 1u);

  // Nothing in range: mode 1 still adds the nearest and answers false.
  found.clear();
  EXPECT_FALSE(tile.findSegmentsNear(1000 + 100, 2000 + 100, found, 1.0f, 77, 0, nullptr));
  EXPECT_TRUE(found.empty());
  // At (100, 100) every segment lies beyond radius 1. The mode argument 1 still adds segment 2,
  // whose end (25, 0) is the closest, yet the call still answers false.
  EXPECT_FALSE(tile.findSegmentsNear(1000 + 100, 2000 + 100, found, 1.0f, 77, 1, nullptr));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.begin()->second.segmentIndex, 2);

  std::atomic<bool> keepRunning{false};
  found.clear();
  // With keepRunning false the search stops after one result, even though all three segments are
  // within 100.
  EXPECT_FALSE(tile.findSegmentsNear(1000, 2000, found, 100.0f, 77, 0, &keepRunning));
  EXPECT_EQ(found.size(), 1u);
}

TEST(RoadTileQueriesTest, MatchingRecordsCarryBearingsFlagsAndLength) {
  RoadTile tile = tileOfElements(2);
  tile.version = 3;
  // A box far from the origin puts the points at real map coordinates for bearings and metres.
  tile.box = {17000000, 12000000, 17004096, 12004096};
  // Segment 0 runs east, then north (y grows southwards); segment 1 lies far away.
  tile.points = {{0, 100}, {100, 100}, {100, 0}, {2000, 2000}, {2100, 2000}};
  tile.segments[0].pointEnd = 3;
  tile.segments[1].firstPoint = 3;
  tile.segments[1].pointEnd = 5;
  tile.segments[0].country = 137;
  tile.segments[0].startCode = 0x123456789AULL;
  tile.segments[0].endCode = 42;
  // Segment 0 uses the first record, which has 50 at byte 2 and type 13 at bytes 4 and 5, as
  // speedLimitCode and roadType show below.
  std::vector<uint8_t> bytes = {0x41, 0x05, 50, 0, 13, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
  const RoadAttributeTable table{bytes.data(), 2};
  std::vector<SegmentForMatching> candidates;
  // The query at relative (50, 101) lies one unit south of the eastward piece, well inside 30,
  // while segment 1 is about 2700 away.
  ASSERT_TRUE(tile.collectSegmentsForMatching(table, 4, tile.box.x0 + 50, tile.box.y0 + 101, 30.0f,
                                              candidates));
  ASSERT_EQ(candidates.size(), 1u);
  const SegmentForMatching& candidate = candidates[0];
  EXPECT_EQ(candidate.tileId, 4);
  EXPECT_EQ(candidate.segmentIndex, 0);
  EXPECT_EQ(candidate.pointIndex, 0);
  // There is one heading per point: 90 going east, 0 going north, and -1 for the last point, which
  // starts no piece.
  ASSERT_EQ(candidate.pieceHeadings.size(), 3u);
  EXPECT_NEAR(candidate.pieceHeadings[0], 90.0, 1e-3);
  EXPECT_NEAR(candidate.pieceHeadings[1], 0.0, 1e-3);
  EXPECT_EQ(candidate.pieceHeadings[2], -1.0);
  // The nearest piece's bearing, ready for the matcher's first refresh.
  EXPECT_NEAR(candidate.heading, 90.0, 1e-3);
  EXPECT_EQ(candidate.headingDifference, 180.0);
  EXPECT_TRUE(candidate.kept);
  EXPECT_TRUE(candidate.forward);
  EXPECT_TRUE(candidate.oneWay);
  EXPECT_TRUE(candidate.carAllowed);
  EXPECT_TRUE(candidate.pedestrianAllowed);
  EXPECT_TRUE(candidate.bicycleAllowed);
  EXPECT_FALSE(candidate.inTunnel);
  EXPECT_FALSE(candidate.attributeBit1);
  EXPECT_EQ(candidate.attributeBits6to7, 1);
  EXPECT_EQ(candidate.roadType, 13);
  EXPECT_EQ(candidate.speedLimitCode, 50);
  EXPECT_EQ(candidate.roadLevel, 3);
  EXPECT_EQ(candidate.countryCode, 137);
  EXPECT_EQ(candidate.nodeA, tile.segments[0].startCode);
  EXPECT_EQ(candidate.nodeB, tile.segments[0].endCode);
  // Matching points are absolute: the box origin plus (0, 100).
  EXPECT_EQ(candidate.points.front(), (MercatorPosition{17000000, 12000100}));
  EXPECT_EQ(candidate.points.size(), 3u);
  EXPECT_GT(candidate.distance, 0.0f);
  EXPECT_GT(candidate.lengthMetres, 0.0);
  // Nothing lies within 1 unit of relative (1000, 1000), so the call answers false.
  EXPECT_FALSE(tile.collectSegmentsForMatching(table, 4, tile.box.x0 + 1000, tile.box.y0 + 1000,
                                               1.0f, candidates));
}

TEST(RoadTileQueriesTest, PointRecordsStrictlyWithinTheRadius) {
  RoadTile tile = tileOfElements(1);
  const int32_t x = 17000000;
  const int32_t y = 12000000;
  RoadPointRecord near;
  // Point records hold position codes shifted left by 2; this one lies 100 y units from the query.
  near.codes[0] = positionCode(x, y + 100) << 2;
  tile.pointRecordsA = {near};
  std::vector<RoadPointRecord> out;
  tile.findPointRecordsNear(x, y, 1.0, out);
  EXPECT_TRUE(out.empty());
  // A radius of 1 metre misses the record and 1000 metres finds it.
  tile.findPointRecordsNear(x, y, 1000.0, out);
  ASSERT_EQ(out.size(), 1u);
  // Exactly at the radius: not appended.
  const double lat1 = std::atan(std::sinh((1.0 - y / 16777216.0) * M_PI));
  const double lat2 = std::atan(std::sinh((1.0 - (y + 100) / 16777216.0) * M_PI));
  const double a = std::cos(lat2) - std::cos(lat1);
  const double c = std::sin(lat2) - std::sin(lat1);
  const double exact = 2.0 * std::asin(std::sqrt(a * a + c * c) / 2.0) * 6372564.0;
  out.clear();
  // A radius equal to the distance finds nothing, so the comparison is strict.
  tile.findPointRecordsNear(x, y, exact, out);
  EXPECT_TRUE(out.empty());
}

TEST(RoadTileQueriesTest, CountryNumbersAndLeftHandTraffic) {
  struct Case {
    const char* code;
    int32_t number;
  };
  // Codes and numbers map both ways, from AD = 1 up to ZW = 247.
  for (const Case c :
       {Case{"AD", 1}, Case{"AN", 8}, Case{"CA", 38}, Case{"DE", 56}, Case{"FR", 74},
        Case{"GB", 76}, Case{"IT", 109}, Case{"MC", 137}, Case{"US", 231}, Case{"ZW", 247}}) {
    EXPECT_EQ(CountryCodeTable::numberOf(c.code), c.number) << c.code;
    EXPECT_EQ(CountryCodeTable::codeOf(c.number), c.code);
  }
  // Codes not in the table, and the empty code, all give 0.
  for (const char* absent : {"BQ", "CW", "SX", "XX", ""}) {
    EXPECT_EQ(CountryCodeTable::numberOf(absent), 0) << absent;
  }
  EXPECT_TRUE(CountryCodeTable::drivesOnLeft(76));
  EXPECT_TRUE(CountryCodeTable::drivesOnLeft(CountryCodeTable::numberOf("TG")));
  EXPECT_FALSE(CountryCodeTable::drivesOnLeft(56));
  EXPECT_FALSE(CountryCodeTable::drivesOnLeft(137));
  // Numbers 0 and 248 lie outside 1 to 247, and both answer false.
  EXPECT_FALSE(CountryCodeTable::drivesOnLeft(0));
  EXPECT_FALSE(CountryCodeTable::drivesOnLeft(248));
  RoadSegment segment;
  segment.country = 76;
  EXPECT_TRUE(isDrivingOnLeft(segment));
  // isDrivingOnLeft reads the segment's country, and a negative number answers false.
  segment.country = -3;
  EXPECT_FALSE(isDrivingOnLeft(segment));
}

}  // namespace
