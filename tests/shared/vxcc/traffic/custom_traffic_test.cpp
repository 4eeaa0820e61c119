/*
 * Checks parseCustomTraffic, which reads lines of flow records and incident records and calls a
 * position lookup to place each incident. Flow lines become per-tile segment entries keyed by
 * segment × 2 + direction, and their tiles are listed in changedTiles. An incident line's noOfSegs
 * count claims the lines after it as segment references. Each of those references is also filed as
 * a routing item under its own tile and key.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/CustomTraffic.h"
#include "shared/vxcc/traffic/TrafficClass.h"

namespace {

// Tile id the lookup reports; incidents are expected under it, not under the tiles their segment
// lines name.
constexpr int32_t kIncidentTile = 4321;

// Position lookup that succeeds for every position and reports kIncidentTile.
bool findAnyTile(double, double, int32_t& tileId) {
  tileId = kIncidentTile;
  return true;
}

// Lookup that fails for every position; incidents parsed with it are dropped, as the last test
// shows.
bool findNoTile(double, double, int32_t&) {
  return false;
}

// Builds one incident line with id 17 at longitude 7.42, type 2 and severity 3; tests vary only
// closed, the segment count and the two delays.
std::string incidentLine(int closed, const std::string& segments, const std::string& mins = "0",
                         const std::string& kms = "0") {
  return "inc. id: 17 gpsPos: 7.42 43.74 roadName: Harbour description: Works type: 2 closed: " +
         std::to_string(closed) + " severity: 3 delayMins: " + mins + " delayKms: " + kms +
         " noOfSegs: " + segments + "\n";
}

// Tile 12 segment 7 dir 1 becomes key 15 (7 × 2 + 1) and tile 30 segment 2 dir 0 becomes key 4.
// The second line for key 15 replaces the first, so speed 60 and bucket 1 (from closed 257) win,
// and tile 12 is listed only once.
TEST(CustomTrafficFile, FlowLinesSetOneSegmentEach) {
  const CustomTrafficContent content = parseCustomTraffic(
      "Tile 12 segment 7 dir 1 closed 0 speed 50 splitpoints 0\r\n"
      "\n\n"
      "Tile 30 segment 2 dir 0 closed 3 speed 80 splitpoints 0\n"
      "Tile 12 segment 7 dir 1 closed 257 speed 60 splitpoints 0\n",
      findAnyTile);
  EXPECT_EQ(content.changedTiles, (std::vector<uint32_t>{12, 30}));
  ASSERT_EQ(content.flow.count(12), 1u);
  const SegmentTraffic& replaced = content.flow.at(12).at(15);
  EXPECT_TRUE(replaced.splits.empty());
  EXPECT_EQ(replaced.buckets, std::vector<uint8_t>{1});
  EXPECT_EQ(replaced.speed, 60);
  EXPECT_EQ(content.flow.at(30).at(4).buckets, std::vector<uint8_t>{3});
  EXPECT_TRUE(content.incidents.empty());
}

TEST(CustomTrafficFile, SkipsFlowLinesOutOfRangeOrIncomplete) {
  // Each line breaks one rule: speed 0 or 150, direction 2, tile 0, a tile of 2^32 + 12 that must
  // not wrap to 12, segment 100000, missing fields, a megabyte gap before a non-number, an
  // embedded NUL kept by the 55-byte length, and a megabyte of T.
  const std::vector<std::string> skipped{
      "Tile 12 segment 7 dir 1 closed 0 speed 0 splitpoints 0",
      "Tile 12 segment 7 dir 1 closed 0 speed 150 splitpoints 0",
      "Tile 12 segment 7 dir 2 closed 0 speed 50 splitpoints 0",
      "Tile 0 segment 7 dir 1 closed 0 speed 50 splitpoints 0",
      "Tile 4294967308 segment 7 dir 1 closed 0 speed 50 splitpoints 0",
      "Tile 12 segment 100000 dir 1 closed 0 speed 50 splitpoints 0",
      "Tile 12 segment 7 dir 1 closed 0",
      "Tile 12 segment 7 dir 1 closed 0 speed" + std::string(1 << 20, ' ') + "x",
      std::string("Tile 12 segment 7 dir\0 1 closed 0 speed 50 splitpoints 0", 55),
      std::string(1 << 20, 'T'),
  };
  for (const std::string& line : skipped) {
    const CustomTrafficContent content = parseCustomTraffic(line + "\n", findAnyTile);
    // Failure messages show only the first 60 characters of the megabyte lines.
    EXPECT_TRUE(content.flow.empty()) << line.substr(0, 60);
    EXPECT_TRUE(content.changedTiles.empty()) << line.substr(0, 60);
  }
}

TEST(CustomTrafficFile, IncidentsCarryTheirSegmentsForRouting) {
  // noOfSegs 2 takes the two t/s/d lines after it; segment 8 with d 5 gives key 17 and is stored
  // as direction 1.
  const CustomTrafficContent content =
      parseCustomTraffic(incidentLine(1, "2") + "t 12 s 7 d 1\nt 12 s 8 d 5\n", findAnyTile);
  const auto& keys = content.segmentIncidents.at(12);
  ASSERT_EQ(keys.size(), 2u);
  for (const int32_t key : {15, 17}) {
    ASSERT_EQ(keys.at(key).size(), 1u) << key;
    // A closed incident marks each of its segments with delay factor -1.
    EXPECT_EQ(keys.at(key)[0].delayFactor, -1.0);
    EXPECT_EQ(keys.at(key)[0].incidentId, 17);
  }
  ASSERT_EQ(content.incidents.at(kIncidentTile).size(), 1u);
  const Incident& incident = content.incidents.at(kIncidentTile)[0];
  EXPECT_TRUE(incident.closed);
  EXPECT_EQ(incident.tileId, kIncidentTile);
  EXPECT_EQ(incident.type, trafficClassBit(2));
  EXPECT_EQ(incident.severity, 3);
  EXPECT_EQ(incident.roadName, "Harbour");
  EXPECT_EQ(incident.description, "Works");
  EXPECT_FLOAT_EQ(incident.longitude, 7.42f);
  EXPECT_GT(incident.x, 0);
  ASSERT_EQ(incident.segments.size(), 2u);
  EXPECT_EQ(incident.segments[1].segmentIndex, 8);
  EXPECT_EQ(incident.segments[1].direction, 1);
  EXPECT_TRUE(content.changedTiles.empty());
}

TEST(CustomTrafficFile, DelaysWeighTheSegmentsOfOpenIncidents) {
  const CustomTrafficContent content =
      parseCustomTraffic(incidentLine(0, "1", "6", "1") + "t 3 s 1 d 0\n", findAnyTile);
  const CustomRoutingItem& item = content.segmentIncidents.at(3).at(2).at(0);
  // Open incident with delayMins 6 and delayKms 1: the factor is checked against the product and
  // again rounded to 13.
  EXPECT_NEAR(item.delayFactor, 6 * 60 * 36.111121141978096 / 1000, 1e-4);
  EXPECT_NEAR(item.delayFactor, 13.0, 0.01);
  EXPECT_FALSE(content.incidents.at(kIncidentTile)[0].closed);
}

TEST(CustomTrafficFile, SegmentCountsTakeOnlyTheLinesThatFollow) {
  // No segments: the next line is a flow line again.
  CustomTrafficContent content = parseCustomTraffic(
      incidentLine(0, "0") + "Tile 12 segment 7 dir 1 closed 0 speed 50 splitpoints 0\n",
      findAnyTile);
  EXPECT_EQ(content.incidents.at(kIncidentTile).size(), 1u);
  EXPECT_EQ(content.changedTiles, std::vector<uint32_t>{12});

  // A count of a billion with nothing after it: the incident is kept with what there was.
  content = parseCustomTraffic(incidentLine(0, "1000000000") + "t 1 s 1 d 1", findAnyTile);
  ASSERT_EQ(content.incidents.at(kIncidentTile).size(), 1u);
  // Input that ends without a newline still yields its last segment line.
  EXPECT_EQ(content.incidents.at(kIncidentTile)[0].segments.size(), 1u);

  // A count line that does not parse, an unreadable segment line and no tile at the position.
  content = parseCustomTraffic(incidentLine(0, "x") + "t 1 s 1 d 1\n", findAnyTile);
  EXPECT_TRUE(content.incidents.empty());
  content = parseCustomTraffic(incidentLine(0, "1") + "t 99999999999 s 1 d 1\n", findAnyTile);
  // A tile id past 32 bits voids that segment line, but the incident itself is kept.
  EXPECT_TRUE(content.incidents.at(kIncidentTile)[0].segments.empty());
  EXPECT_TRUE(content.segmentIncidents.empty());
  content = parseCustomTraffic(incidentLine(1, "1") + "t 1 s 1 d 1\n", findNoTile);
  EXPECT_TRUE(content.incidents.empty());
  // With no tile found, the incident is dropped, yet its segment still gets a routing item under
  // tile 1, key 3.
  EXPECT_EQ(content.segmentIncidents.at(1).at(3).size(), 1u);

  EXPECT_TRUE(parseCustomTraffic("", findAnyTile).flow.empty());
}

}  // namespace
