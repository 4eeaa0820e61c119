// Incident answers: the records of a hand-written payload, what a tile makes of them for
// routing, and answers cut or inflated anywhere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/traffic/IncidentList.h"
#include "shared/vxcc/traffic/IncidentTileAnswer.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

std::vector<uint8_t> bytesFromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::istringstream in(hex);
  unsigned value = 0;
  while (in >> std::hex >> value) {
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

bool decode(std::vector<uint8_t> bytes, std::vector<Incident>& incidents) {
  MemoryStream stream(bytes.data(), bytes.size());
  return decodeIncidentList(stream, incidents);
}

// Two incidents of id 7. The first is open, of type number 3, at the world's centre,
// 10 minutes over 2 km, on two segments of tile 5: key 2 (its first piece has no data up to
// 0.25) and key 5. The second closes the road (open code 0), has type number 7 and lies at
// x = 0, on tile 8 key 14.
const char* const kTwoIncidents =
    "02 00 00 00 "
    // id, aux number, type number, severity, aux number, open code
    "07 01 03 02 00 01 "
    // x = y = 2^24, aux flag, aux texts "ab" and ""
    "80 80 80 08  80 80 80 08  01  02 61 62  00 "
    // aux value 0, 10 minutes, 2 km, aux flag, road "Quai", no description
    "00  80 AD E2 04  80 89 7A  00  04 51 75 61 69  00 "
    // two segments: tile 5 key 2 with one split (buckets 255 | 3 at 0.25), key 5 bucket 3
    "02 00 00 00  03 05 02 0A 00 04 40  00 03 06 04 "
    // the second incident
    "07 00 07 01 00 00 "
    "00  80 80 80 08  00  00  00 "
    "00  80 AD E2 04  80 89 7A  00  00  00 "
    "01 00 00 00  01 08 0E 0A 04";

TEST(IncidentAnswerTest, APayloadGivesItsIncidentsAndTheirRoutingEntries) {
  std::vector<Incident> incidents;
  ASSERT_TRUE(decode(bytesFromHex(kTwoIncidents), incidents));
  ASSERT_EQ(incidents.size(), 2u);

  const Incident& open = incidents[0];
  EXPECT_EQ(open.id, 7);
  EXPECT_EQ(open.type, 16);
  EXPECT_EQ(open.severity, 2);
  EXPECT_EQ(open.x, 1 << 24);
  EXPECT_FLOAT_EQ(open.longitude, 0.0f);
  EXPECT_FLOAT_EQ(open.latitude, 0.0f);
  EXPECT_TRUE(open.auxFlag1);
  EXPECT_EQ(open.auxText1, "ab");
  EXPECT_FLOAT_EQ(open.delayMins, 10.0f);
  EXPECT_FLOAT_EQ(open.delayKms, 2.0f);
  EXPECT_EQ(open.roadName, "Quai");
  ASSERT_EQ(open.segments.size(), 2u);
  EXPECT_EQ(incidents[1].type, 1);
  EXPECT_FLOAT_EQ(incidents[1].longitude, -180.0f);

  const IncidentTileContent tile = buildIncidentTile(3, incidents);
  // The second incident of the id replaces the first in the table...
  ASSERT_EQ(tile.table->size(), 1u);
  const Incident& kept = tile.table->at(7);
  EXPECT_TRUE(kept.closed);
  EXPECT_EQ(kept.delayFactor, 0.0);
  EXPECT_EQ(kept.tileId, 3);
  // ...and both made their routing entries, in the tiles their segments lie in.
  const double base = 10.0 * 60.0 * 36.111121141978096 / 2000.0;
  EXPECT_NEAR(base, 10.8333, 1e-4);
  ASSERT_EQ(tile.routing.size(), 2u);
  const std::vector<IncidentRoutingEntry>& tile5 = tile.routing.at(5);
  ASSERT_EQ(tile5.size(), 2u);
  EXPECT_EQ(tile5[0].key, 2);
  EXPECT_DOUBLE_EQ(tile5[0].delayFactor, base * 0.75);
  EXPECT_EQ(tile5[1].key, 5);
  EXPECT_DOUBLE_EQ(tile5[1].delayFactor, base);
  const std::vector<IncidentRoutingEntry>& tile8 = tile.routing.at(8);
  ASSERT_EQ(tile8.size(), 1u);
  EXPECT_EQ(tile8[0].key, 14);
  EXPECT_EQ(tile8[0].delayFactor, -1.0);
  EXPECT_EQ(tile8[0].incidentId, 7);
}

// One incident record with the given type number, open code, span and segment list.
std::string incidentRecord(const std::string& typeNumber, const std::string& openCode,
                           const std::string& delayKms, const std::string& segments) {
  return "09 00 " + typeNumber + " 00 00 " + openCode + " 00 00 00 00 00 00 80 AD E2 04 " +
         delayKms + " 00 00 00 " + segments;
}

std::string oneIncident(const std::string& typeNumber, const std::string& openCode,
                        const std::string& delayKms, const std::string& segments) {
  return "01 00 00 00 " + incidentRecord(typeNumber, openCode, delayKms, segments);
}

std::string zeros(int count) {
  std::string hex;
  for (int index = 0; index < count; ++index) {
    hex += " 00";
  }
  return hex;
}

TEST(IncidentAnswerTest, TypeNumbersBecomeTheirBits) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"00", 1},  {"01", 4}, {"02", 8},
      {"03", 16}, {"04", 2}, {"05", 32},
      {"06", 64}, {"07", 1}, {"81 80 80 80 10", 1},  // 2^32 + 1
  };
  for (const auto& [typeNumber, bit] : cases) {
    std::vector<Incident> incidents;
    ASSERT_TRUE(decode(bytesFromHex(oneIncident(typeNumber, "01", "00", "00 00 00 00")), incidents))
        << typeNumber;
    EXPECT_EQ(incidents.at(0).type, bit) << typeNumber;
  }
}

TEST(IncidentAnswerTest, ClosureAndDelayFollowTheOpenCodeAndSpanOfEveryIncident) {
  struct Case {
    const char* name;
    std::string bytes;
    bool closed;
    double delayFactor;
    std::vector<double> segmentFactors;
    int32_t unroutable = 0;
  };
  const double base = 10.0 * 60.0 * 36.111121141978096 / 2000.0;
  const std::vector<Case> cases = {
      {"closed without segments",
       oneIncident("01", "00", "80 89 7A", "00 00 00 00"),
       true,
       0.0,
       {}},
      {"open without segments", oneIncident("01", "01", "80 89 7A", "00 00 00 00"), false, 0.0, {}},
      {"open over 2 km",
       oneIncident("01", "05", "80 89 7A", "01 00 00 00 01 05 02 0A 04"),
       false,
       base,
       {base}},
      // 0.01 km: too short to spread a delay over.
      {"open over 10 m",
       oneIncident("01", "05", "90 4E", "01 00 00 00 01 05 02 0A 04"),
       false,
       0.0,
       {0.0}},
      {"closed on a piece",
       oneIncident("01", "00", "80 89 7A", "01 00 00 00 03 05 02 0A 00 04 40"),
       true,
       0.0,
       {-1.0}},
      // Segment index 5000 does not fit a routing key: the incident stays, without entry.
      {"segment index past 4095",
       oneIncident("01", "00", "80 89 7A", "01 00 00 00 01 05 90 4E 0A 04"),
       true,
       0.0,
       {},
       1},
  };
  for (const Case& c : cases) {
    std::vector<Incident> incidents;
    ASSERT_TRUE(decode(bytesFromHex(c.bytes), incidents)) << c.name;
    const IncidentTileContent tile = buildIncidentTile(1, incidents);
    const Incident& incident = tile.table->at(9);
    EXPECT_EQ(incident.closed, c.closed) << c.name;
    EXPECT_DOUBLE_EQ(incident.delayFactor, c.delayFactor) << c.name;
    std::vector<double> factors;
    for (const auto& [affected, entries] : tile.routing) {
      for (const IncidentRoutingEntry& entry : entries) {
        factors.push_back(entry.delayFactor);
      }
    }
    EXPECT_EQ(factors, c.segmentFactors) << c.name;
    EXPECT_EQ(tile.unroutableSegments, c.unroutable) << c.name;
  }
}

TEST(IncidentAnswerTest, ACutOrInflatedPayloadGivesNothing) {
  const std::vector<uint8_t> whole = bytesFromHex(kTwoIncidents);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    std::vector<Incident> incidents;
    EXPECT_FALSE(decode({whole.begin(), whole.begin() + static_cast<long>(length)}, incidents))
        << length;
    EXPECT_TRUE(incidents.empty()) << length;
  }
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a count of 2^32 - 1", "FF FF FF FF" + zeros(20)},
      {"more incidents than bytes",
       "03 00 00 00 " + incidentRecord("01", "01", "00", "00 00 00 00")},
      {"a text of 2^63 bytes",
       "01 00 00 00  09 00 01 00 00 01 00 00 00  80 80 80 80 80 80 80 80 80 01" + zeros(16)},
      {"a varint of 11 bytes", "01 00 00 00  80 80 80 80 80 80 80 80 80 80 01" + zeros(25)},
      {"a segment list the record cannot hold",
       oneIncident("01", "01", "00", "FF FF FF FF 01 05 02 0A 04")},
  };
  for (const auto& [name, hex] : cases) {
    std::vector<Incident> incidents;
    EXPECT_FALSE(decode(bytesFromHex(hex), incidents)) << name;
    EXPECT_TRUE(incidents.empty()) << name;
  }
}

std::vector<uint8_t> packed(const std::vector<uint8_t>& payload) {
  MemoryStream container(64);
  uint32_t length = static_cast<uint32_t>(payload.size());
  EXPECT_TRUE(lzmaCompressBuffer(payload.data(), length, container));
  return {container.start(), container.start() + container.size()};
}

// The payload header (two unread bytes, header value 9, time stamp 1700000000) and the
// incidents, in the engine's LZMA container.
std::vector<uint8_t> packedAnswer(const std::string& incidentsHex) {
  return packed(bytesFromHex("00 00  09 00 00 00  00 F1 53 65 " + incidentsHex));
}

std::vector<uint8_t> textBody(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(IncidentAnswerTest, AnAnswerIsAStatusTextOrAPackedPayload) {
  std::vector<Incident> incidents;
  int32_t timestamp = 0;
  int32_t header = 0;
  ASSERT_EQ(parseIncidentTileResponse(packedAnswer(kTwoIncidents), incidents, timestamp, header),
            kTrafficTileDone);
  EXPECT_EQ(incidents.size(), 2u);
  EXPECT_EQ(timestamp, 1700000000);
  EXPECT_EQ(header, 9);

  const std::vector<uint8_t> whole = packedAnswer(kTwoIncidents);
  const struct {
    const char* name;
    std::vector<uint8_t> body;
    int32_t status;
  } refused[] = {
      {"unchanged", textBody("NO_UPDATE"), kTrafficTileUnchanged},
      {"unknown tile", textBody("INVALID_TILE"), kTrafficTileInvalidTile},
      {"other version", textBody("INVALID_VERSION"), kTrafficTileInvalidVersion},
      {"service error", textBody("UNDEFINED_ERROR"), kTrafficTileFailed},
      {"empty", {}, kTrafficTileFailed},
      {"a status text cut by one byte", textBody("NO_UPDAT"), kTrafficTileFailed},
      {"a header cut inside its 10 bytes", packed(bytesFromHex("00 00 09 00 00 00 00")),
       kTrafficTileFailed},
      {"a container cut in half",
       std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
       kTrafficTileFailed},
      {"a payload cut inside an incident", packedAnswer(std::string(kTwoIncidents).substr(0, 60)),
       kTrafficTileFailed},
  };
  for (const auto& c : refused) {
    std::vector<Incident> kept(1);
    int32_t keptTimestamp = -1;
    EXPECT_EQ(parseIncidentTileResponse(c.body, kept, keptTimestamp, header), c.status) << c.name;
    EXPECT_EQ(kept.size(), 1u) << c.name;
    EXPECT_EQ(keptTimestamp, -1) << c.name;
  }
}

}  // namespace
