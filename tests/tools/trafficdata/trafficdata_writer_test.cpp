/*
 * Round-trips the trafficdata writers through the engine's own readers: flow answers, incident
 * answers, segment dictionary files and custom traffic text. Each test builds records, encodes
 * them, parses the bytes with the matching shared reader and compares the results field by field.
 * The refusal tests check that an encoder returns an empty optional for input its format cannot
 * hold. The segment() and expectSameSegments helpers serve both the flow and incident checks,
 * since incidents carry segment records too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/CustomTraffic.h"
#include "shared/vxcc/traffic/IncidentTileAnswer.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/TrafficClass.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tools/trafficdata/CustomTrafficFileWriter.h"
#include "tools/trafficdata/DictionaryFileWriter.h"
#include "tools/trafficdata/FlowAnswerWriter.h"
#include "tools/trafficdata/IncidentAnswerWriter.h"

namespace {

// Builds a segment record from its parts, moving the split and bucket lists into it.
TrafficSegmentRecord segment(int32_t tile, int32_t index, uint8_t direction, uint8_t speed,
                             std::vector<float> splits, std::vector<uint8_t> buckets) {
  TrafficSegmentRecord record;
  record.tileId = tile;
  record.segmentIndex = index;
  record.direction = direction;
  record.speed = speed;
  record.splits = std::move(splits);
  record.buckets = std::move(buckets);
  return record;
}

// A failed size assertion returns only from this helper, not from the calling test, so callers
// should not rely on it to stop.
void expectSameSegments(const std::vector<TrafficSegmentRecord>& read,
                        const std::vector<TrafficSegmentRecord>& written) {
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].tileId, written[i].tileId);
    EXPECT_EQ(read[i].segmentIndex, written[i].segmentIndex);
    EXPECT_EQ(read[i].direction, written[i].direction);
    EXPECT_EQ(read[i].speed, written[i].speed);
    EXPECT_EQ(read[i].splits, written[i].splits);
    EXPECT_EQ(read[i].buckets, written[i].buckets);
  }
}

TEST(FlowAnswerWriterTest, EngineReadsTimeStampHeaderAndEveryRecord) {
  // Speeds at band centres, splits at multiples of 1/256 and every bucket byte, over tiles
  // that need a delta of several varint bytes.
  const std::vector<TrafficSegmentRecord> written = {
      segment(5, 1, 0, 42, {}, {3}),
      segment(5, 2, 1, 2, {}, {0}),
      segment(5, 4095, 0, 146, {0.25f, 0.5f, 0.99609375f}, {1, 255, 4, 2}),
      segment(999999, 99999, 1, 26, {0.00390625f}, {255, 3}),
  };
  // The header value -7 is passed explicitly so the round trip shows a negative header survives.
  // The timestamp is checked in the same way.
  const auto answer = encodeFlowAnswer(1700000000, written, -7);
  ASSERT_TRUE(answer.has_value());
  std::vector<TrafficSegmentRecord> read;
  int32_t timestamp = 0;
  int32_t header = 0;
  ASSERT_EQ(parseFlowTileResponse(*answer, read, timestamp, header), kTrafficTileDone);
  EXPECT_EQ(timestamp, 1700000000);
  EXPECT_EQ(header, -7);
  expectSameSegments(read, written);

  // An empty list still gives a done answer with its timestamp. read is reused here, so the parser
  // must clear the previous four records.
  const auto empty = encodeFlowAnswer(3, {});
  ASSERT_TRUE(empty.has_value());
  ASSERT_EQ(parseFlowTileResponse(*empty, read, timestamp, header), kTrafficTileDone);
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(timestamp, 3);
}

// Records must come sorted by tile, then by segment index within a tile. Tiles and indexes may not
// be negative, buckets need one more entry than splits, and 128 splits are refused even with the
// matching 129 buckets.
TEST(FlowAnswerWriterTest, RefusesRecordsTheListCannotCarry) {
  const struct {
    const char* what;
    std::vector<TrafficSegmentRecord> records;
  } cases[] = {
      {"tiles out of order", {segment(6, 0, 0, 2, {}, {1}), segment(5, 0, 0, 2, {}, {1})}},
      {"keys out of order", {segment(5, 3, 0, 2, {}, {1}), segment(5, 2, 1, 2, {}, {1})}},
      {"negative tile", {segment(-1, 0, 0, 2, {}, {1})}},
      {"negative segment", {segment(1, -1, 0, 2, {}, {1})}},
      {"buckets without their splits", {segment(1, 0, 0, 2, {}, {1, 2})}},
      {"128 splits", {segment(1, 0, 0, 2, std::vector<float>(128, 0.5f),
                              std::vector<uint8_t>(129, 1))}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(encodeFlowAnswer(1, c.records).has_value()) << c.what;
  }
}

// Fills every field with a value other than its default, so a field the codec drops shows up as a
// mismatch.
Incident sampleIncident(int32_t id, int typeNumber) {
  Incident incident;
  incident.id = id;
  incident.auxNumber1 = 77;
  incident.type = trafficClassBit(typeNumber);
  incident.auxNumber2 = 5;
  incident.auxFlag1 = true;
  incident.auxText1 = "first";
  // The length argument keeps the embedded NUL, which a plain C string would cut the text at.
  incident.auxText2 = std::string("with\0byte", 9);
  incident.openCode = 3;
  incident.severity = 255;
  incident.x = 1 << 24;
  incident.y = 1 << 24;
  incident.auxValue = 1.25f;
  incident.delayMins = 10.5f;
  incident.delayKms = 2.0f;
  incident.auxFlag2 = true;
  incident.roadName = "Boulevard du Larvotto";
  incident.description = "Accident";
  incident.segments = {segment(2, 256, 0, 2, {0.5f}, {255, 1}), segment(3, 7, 1, 2, {}, {0})};
  return incident;
}

TEST(IncidentAnswerWriterTest, EngineReadsEveryFieldTheAnswerCarries) {
  // This variant sets openCode and x to zero and clears the segments, so zero and empty values
  // must round-trip too.
  Incident closure = sampleIncident(2001, 2);
  closure.openCode = 0;
  closure.x = 0;
  closure.segments.clear();
  const std::vector<Incident> written = {sampleIncident(1001, 6), closure};
  const auto answer = encodeIncidentAnswer(1700000300, written, 9);
  ASSERT_TRUE(answer.has_value());
  std::vector<Incident> read;
  int32_t timestamp = 0;
  int32_t header = 0;
  ASSERT_EQ(parseIncidentTileResponse(*answer, read, timestamp, header), kTrafficTileDone);
  EXPECT_EQ(timestamp, 1700000300);
  EXPECT_EQ(header, 9);
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    const Incident& in = read[i];
    const Incident& out = written[i];
    EXPECT_EQ(in.id, out.id);
    EXPECT_EQ(in.auxNumber1, out.auxNumber1);
    EXPECT_EQ(in.type, out.type);
    EXPECT_EQ(in.auxNumber2, out.auxNumber2);
    EXPECT_EQ(in.auxFlag1, out.auxFlag1);
    EXPECT_EQ(in.auxText1, out.auxText1);
    EXPECT_EQ(in.auxText2, out.auxText2);
    EXPECT_EQ(in.openCode, out.openCode);
    EXPECT_EQ(in.severity, out.severity);
    EXPECT_EQ(in.x, out.x);
    EXPECT_EQ(in.y, out.y);
    EXPECT_FLOAT_EQ(in.auxValue, out.auxValue);
    EXPECT_FLOAT_EQ(in.delayMins, out.delayMins);
    EXPECT_FLOAT_EQ(in.delayKms, out.delayKms);
    EXPECT_EQ(in.auxFlag2, out.auxFlag2);
    EXPECT_EQ(in.roadName, out.roadName);
    EXPECT_EQ(in.description, out.description);
    expectSameSegments(in.segments, out.segments);
  }
  // The reader derives coordinates from x and y. Here x and y of 1 << 24 read back as longitude
  // and latitude 0, and x of 0 reads back as longitude -180.
  EXPECT_FLOAT_EQ(read[0].longitude, 0.0f);
  EXPECT_FLOAT_EQ(read[0].latitude, 0.0f);
  EXPECT_FLOAT_EQ(read[1].longitude, -180.0f);
}

TEST(DictionaryFileWriterTest, EngineReadsCodesTrimsAndPackedChains) {
  DictionaryFileRecord first;
  // The code is 20492, with tile 5 in the high part.
  first.code = 5 * 4096 + 12;
  first.entry.startTrim = 30;
  first.entry.endTrim = 65535;
  // The values are tile, segment index, length and direction, matching the comparisons below. They
  // include the largest index, 32767, and a negative length.
  first.entry.chain = {{5, 40, 100, 0}, {5, 32767, 288, 1}, {4, 0, -5, 1}};
  DictionaryFileRecord empty;
  empty.code = -3;
  const auto bytes = encodeDictionaryFile({first, empty});
  ASSERT_TRUE(bytes.has_value());
  // Each record takes 10 bytes and each chain element 8, so 2 records and 3 elements make 44
  // bytes.
  EXPECT_EQ(bytes->size(), 2 * 10 + 3 * 8u);

  SegmentDictionary dictionary;
  // addCodes reports how many codes it added. The empty record with code -3 counts too.
  EXPECT_EQ(dictionary.addCodes(bytes->data(), bytes->size()), 2u);
  const DictionaryCode* code = dictionary.findCode(first.code);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->startTrim, 30);
  EXPECT_EQ(code->endTrim, 65535);
  ASSERT_EQ(code->chain.size(), first.entry.chain.size());
  for (std::size_t i = 0; i < code->chain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(code->chain[i].tileId, first.entry.chain[i].tileId);
    EXPECT_EQ(code->chain[i].segmentIndex, first.entry.chain[i].segmentIndex);
    EXPECT_EQ(code->chain[i].length, first.entry.chain[i].length);
    EXPECT_EQ(code->chain[i].direction, first.entry.chain[i].direction);
  }
  ASSERT_NE(dictionary.findCode(-3), nullptr);
  EXPECT_TRUE(dictionary.findCode(-3)->chain.empty());
}

TEST(DictionaryFileWriterTest, RefusesElementsThePackedWordCannotHoldAndNamesFiles) {
  // The refused values are segment indexes of 32768 and -1 and lengths of 32768 and -32769, each
  // just outside what the packed word holds.
  const DictionaryChainElement unpackable[] = {
      {1, 32768, 10, 0}, {1, -1, 10, 0}, {1, 0, 32768, 0}, {1, 0, -32769, 0}};
  for (const DictionaryChainElement& element : unpackable) {
    DictionaryFileRecord record;
    record.entry.chain = {element};
    EXPECT_FALSE(encodeDictionaryFile({record}).has_value())
        << element.segmentIndex << " " << element.length;
  }
  DictionaryFileRecord tooLong;
  // A chain of 32768 elements is refused, while each element on its own is valid.
  tooLong.entry.chain.assign(32768, {1, 0, 1, 0});
  EXPECT_FALSE(encodeDictionaryFile({tooLong}).has_value());
  // The file name carries the first number after csegExp and the second after FC.
  EXPECT_EQ(dictionaryFileName(1234, 3), "csegExp1234FC3.bin");
}

TEST(CustomTrafficFileWriterTest, EngineReadsFlowLinesAndIncidentsWithTheirSegments) {
  // In these lines the fourth value turns up as the single bucket and the fifth as the speed.
  const std::vector<CustomFlowLine> flows = {{12, 7, 1, 0, 50}, {1, 0, 0, 4, 80}};
  Incident closure;
  closure.id = 9001;
  closure.type = trafficClassBit(2);
  closure.closed = true;
  closure.severity = 1;
  closure.longitude = 7.4246f;
  closure.latitude = 43.7384f;
  closure.roadName = "Custom";
  closure.description = "Closed";
  closure.segments = {segment(4, 0, 0, 0, {}, {}), segment(4, 0, 1, 0, {}, {})};
  Incident delay = closure;
  delay.id = 9002;
  delay.type = trafficClassBit(3);
  delay.closed = false;
  delay.delayMins = 6.0f;
  delay.delayKms = 1.0f;
  delay.segments = {segment(3, 2, 0, 0, {}, {})};
  const std::string text = writeCustomTrafficFile(flows, {closure, delay});

  std::vector<std::pair<double, double>> asked;
  const CustomTrafficContent content =
      parseCustomTraffic(text, [&](double longitude, double latitude, int32_t& tileId) {
        asked.emplace_back(longitude, latitude);
        tileId = 4;
        return true;
      });
  // changedTiles lists the flow tiles in file order.
  EXPECT_EQ(content.changedTiles, (std::vector<uint32_t>{12, 1}));
  ASSERT_TRUE(content.flow.contains(12));
  // Segment 7 with direction 1 of tile 12 is looked up under key 15.
  const SegmentTraffic& slow = content.flow.at(12).at(15);
  EXPECT_EQ(slow.speed, 50);
  EXPECT_EQ(slow.buckets, (std::vector<uint8_t>{0}));
  EXPECT_EQ(content.flow.at(1).at(0).buckets, (std::vector<uint8_t>{4}));

  // The parser asks once per incident, with the longitude and latitude the writer put in the text.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NEAR(asked[0].first, 7.4246, 1e-5);
  EXPECT_NEAR(asked[0].second, 43.7384, 1e-5);
  ASSERT_TRUE(content.incidents.contains(4));
  const std::vector<Incident>& stored = content.incidents.at(4);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[0].closed);
  EXPECT_EQ(stored[0].type, closure.type);
  EXPECT_EQ(stored[0].segments.size(), 2u);
  EXPECT_EQ(stored[1].roadName, "Custom");
  EXPECT_FLOAT_EQ(stored[1].delayMins, 6.0f);
  EXPECT_FLOAT_EQ(stored[1].delayKms, 1.0f);
  // segmentIncidents is keyed by tile, then by segment key. In these checks the key is segment
  // index times two plus direction: segment 0 gives keys 0 and 1, and segment 2 with direction 0
  // gives key 4. The closure's two segments both carry a delay factor of -1.
  const auto& closedItems = content.segmentIncidents.at(4);
  EXPECT_DOUBLE_EQ(closedItems.at(0).front().delayFactor, -1.0);
  EXPECT_DOUBLE_EQ(closedItems.at(1).front().delayFactor, -1.0);
  // The delay incident on tile 3 is expected to give a delay factor of about 13.
  EXPECT_NEAR(content.segmentIncidents.at(3).at(4).front().delayFactor, 13.0, 0.01);
}

}  // namespace
