// Flow tile answers on hand-written bytes: the status texts, the LZMA container and its
// bound, the payload header and the segment list inside it.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/shared/vxcc/traffic/FlowAnswerBytes.h"

namespace {

using namespace flow_answer_bytes;

// Copies only the string's characters, with no terminator, to serve as an answer body.
std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// Two records of tile 5: key 2 at speed code 10 with bucket byte 4, then key 5 at speed
// code 6 with bucket byte 1.
const std::vector<uint8_t> kTwoRecords = {0x02, 0x00, 0x00, 0x00, 0x01, 0x05, 0x02,
                                          0x0A, 0x04, 0x00, 0x03, 0x06, 0x01};

// Status texts are matched by prefix and case: bytes after a full text are ignored. Cut or
// lower-case texts, like any other bytes, go to the LZMA decoder, and only a real container
// decodes there.
TEST(FlowTileAnswerTest, StatusTextsAtTheStartAndEverythingElseGoesToTheDecoder) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    int32_t status;
  };
  const Case cases[] = {
      {"empty", {}, kTrafficTileFailed},
      {"NO_UPDATE", bytesOf("NO_UPDATE"), kTrafficTileUnchanged},
      {"NO_UPDATEX", bytesOf("NO_UPDATEX"), kTrafficTileUnchanged},
      {"INVALID_TILE", bytesOf("INVALID_TILE"), kTrafficTileInvalidTile},
      {"UNDEFINED_ERROR", bytesOf("UNDEFINED_ERROR"), kTrafficTileFailed},
      {"INVALID_VERSION and more", bytesOf("INVALID_VERSION 20"), kTrafficTileInvalidVersion},
      {"cut NO_UPDATE", bytesOf("NO_UPDAT"), kTrafficTileFailed},
      {"cut INVALID_VERSION", bytesOf("INVALID_VERSIO"), kTrafficTileFailed},
      {"one byte", {0x5D}, kTrafficTileFailed},
      {"lower case", bytesOf("no_update"), kTrafficTileFailed},
      {"a container", answer(7, kTwoRecords), kTrafficTileDone},
      {"a container cut short",
       [] {
         std::vector<uint8_t> cut = answer(7, kTwoRecords);
         cut.resize(cut.size() / 2);
         return cut;
       }(),
       kTrafficTileFailed},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh payload stream; any result other than done must leave it empty.
    MemoryStream payload(kTrafficPayloadInitialBytes);
    EXPECT_EQ(decodeTrafficTileAnswer(c.body, payload), c.status) << c.name;
    if (c.status != kTrafficTileDone) {
      EXPECT_EQ(payload.size(), 0u) << c.name;
    }
  }

  // 1 to 8 bytes are no status text: the smallest containers decode.
  const std::vector<uint8_t> empty = container({});
  ASSERT_GE(empty.size(), 1u);
  // The check runs only when the encoder makes a container this short; otherwise the case has
  // nothing to show.
  if (empty.size() <= 8) {
    MemoryStream payload(kTrafficPayloadInitialBytes);
    EXPECT_EQ(decodeTrafficTileAnswer(empty, payload), kTrafficTileDone);
  }
}

TEST(FlowTileAnswerTest, TheSegmentListOfThePayloadGivesItsRecordsAndTimeStamp) {
  std::vector<TrafficSegmentRecord> records;
  int32_t timestamp = 0;
  int32_t header = 0;
  // The timestamp and header come from the payload header, and the records from the segment list
  // after it.
  ASSERT_EQ(parseFlowTileResponse(answer(1234567, kTwoRecords), records, timestamp, header),
            kTrafficTileDone);

  EXPECT_EQ(timestamp, 1234567);
  EXPECT_EQ(header, 0x01020304);
  ASSERT_EQ(records.size(), 2u);
  // Keys split into segment and direction: key 2 gives segment 1 forward, key 5 gives segment 2
  // backward.
  EXPECT_EQ(records[0].tileId, 5);
  EXPECT_EQ(records[0].segmentIndex, 1);
  EXPECT_EQ(records[0].direction, 0);
  EXPECT_EQ(records[0].speed, 42);
  EXPECT_EQ(records[0].buckets, std::vector<uint8_t>{3});
  // A record without split points carries exactly one bucket.
  EXPECT_TRUE(records[0].splits.empty());
  EXPECT_EQ(records[1].tileId, 5);
  EXPECT_EQ(records[1].segmentIndex, 2);
  EXPECT_EQ(records[1].direction, 1);
  EXPECT_EQ(records[1].speed, 26);
  EXPECT_EQ(records[1].buckets, std::vector<uint8_t>{0});

  // Flags 0x03: one split point, the bucket of piece 1 before its position byte.
  ASSERT_EQ(parseFlowTileResponse(
                answer(9, {0x01, 0x00, 0x00, 0x00, 0x03, 0x05, 0x02, 0x0A, 0x04, 0x03, 0x80}),
                records, timestamp, header),
            kTrafficTileDone);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].splits, std::vector<float>{0.5f});
  // A split record has one bucket more than it has splits.
  EXPECT_EQ(records[0].buckets, (std::vector<uint8_t>{3, 2}));
}

TEST(FlowTileAnswerTest, HostileAnswersFailAndLeaveTheOutputsAsTheyWere) {
  // An all-zero payload one byte over the decode bound, which is then wrapped in a container.
  std::vector<uint8_t> inflating(DecodeLimits::kTrafficAnswerBytes + 1, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
  };
  // Each body breaks the answer at a different layer: header, segment list, count, varint, split
  // points, decode bound, or a status text instead of data.
  const Case cases[] = {
      {"header cut inside its 10 bytes", container({0xAA, 0xBB, 1, 2, 3, 4, 5, 6, 7})},
      {"no segment list", container(payload(3, {}))},
      {"a count of 2^32 - 1 over 20 bytes",
       answer(3, {0xFF, 0xFF, 0xFF, 0xFF, 1, 5, 2, 10, 4, 0, 3, 6,
                  1,    0,    3,    6,    1, 0, 3, 6,  1, 0, 0, 0})},
      {"a varint of 11 bytes", answer(3, {0x01, 0, 0, 0, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                          0x80, 0x80, 0x80, 0x80, 0x01, 0x02, 0x0A, 0x04})},
      {"a record cut inside its split points",
       answer(3, {0x01, 0, 0, 0, 0x05, 0x05, 0x02, 0x0A, 0x04, 0x03})},
      {"a payload past the bound", container(payload(3, inflating))},
      {"a status text", bytesOf("INVALID_TILE")},
  };
  for (const Case& c : cases) {
    // Outputs start at sentinel values, so any write made by a failed parse shows up.
    std::vector<TrafficSegmentRecord> records(1);
    records[0].tileId = 77;
    int32_t timestamp = 55;
    int32_t header = 66;
    EXPECT_NE(parseFlowTileResponse(c.body, records, timestamp, header), kTrafficTileDone)
        << c.name;
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].tileId, 77) << c.name;
    EXPECT_EQ(timestamp, 55) << c.name;
    EXPECT_EQ(header, 66) << c.name;
  }
}

TEST(FlowTileAnswerTest, TheHeaderReaderNeverReadsPastThePayload) {
  // A payload with timestamp -2 and no segments; every shorter prefix must fail without consuming
  // bytes or setting the timestamp.
  std::vector<uint8_t> bytes = payload(-2, {});
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    MemoryStream cut(bytes.data(), length);
    int32_t header = 1;
    int32_t timestamp = 1;
    EXPECT_FALSE(readTrafficPayloadHeader(cut, header, timestamp)) << length;
    EXPECT_EQ(cut.position(), 0u) << length;
    EXPECT_EQ(timestamp, 1) << length;
  }
  MemoryStream whole(bytes.data(), bytes.size());
  int32_t header = 0;
  int32_t timestamp = 0;
  ASSERT_TRUE(readTrafficPayloadHeader(whole, header, timestamp));
  EXPECT_EQ(timestamp, -2);
  // The header takes exactly its 10 bytes and leaves the stream right after them.
  EXPECT_EQ(whole.position(), 10u);
}

}  // namespace
