/*
 * Decodes road tile bodies built byte by byte by handTile and checks the resulting elements,
 * segments, points and optional trailing sections. handTile takes the major and minor version
 * because major 3 and lower add values B and C to each element, and minor 10 and above add a high
 * half to each segment's extra value. Parts records where the elements and the link entries end,
 * so tests can cut the body there. The decode helper wraps the bytes in a MemoryStream with tile
 * id 0x123456 unless told otherwise. Tests vary the option bits to show which sections and derived
 * fields each one turns on, and check the refusal of truncated and inconsistent bodies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/RoadTile.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian: the low byte is written first.
void putU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

struct Parts {
  Bytes body;
  size_t elementsEnd = 0;  // where the trailing sections start
  size_t linksEnd = 0;     // after records A and the link entries
};

// One element of two segments over the points (1,0), (1,1), (2,0), (3,3) in a tile whose
// box starts at (0,0), so running codes are plain position codes << 2 with key bits.
Parts handTile(uint8_t major, uint8_t minor) {
  Parts parts;
  Bytes& b = parts.body;
  // The lead byte is 0x80 | major, followed by the minor version, a zero byte and the box as four
  // u32s, so the head's varints start at offset 19.
  b = {static_cast<uint8_t>(0x80 | major), minor, 0x00};
  for (int32_t edge : {0, 0, 100, 100}) {
    putU32(b, static_cast<uint32_t>(edge));
  }
  b.insert(b.end(), {0x07, 0x01, 0x02, 0x04, 0x01});  // high id 7, E 1, S 2, 4 points, 1 group
  b.insert(b.end(), {0x89, 0x0D, 0x01});              // g = 137 | 3 << 9, one subgroup
  b.insert(b.end(), {0x89, 0x80, 0x03, 0x01});        // v = 1 | 2 << 2 | 3 << 14, one element
  b.insert(b.end(), {0x02, 0x05, 0x3F, 0x11});        // 2 segments, attribute 5, flags, A
  // Major 3 and lower carry B and C; for major 4 the decoder reports both as 0.
  if (major <= 3) {
    b.push_back(0x22);  // B
  }
  b.push_back(0x05);  // element link
  if (major <= 3) {
    b.push_back(0x33);  // C
  }
  b.insert(b.end(), {0x44, 0x08});  // D; first point (1,0): code 8
  b.insert(b.end(), {0x34, 0x12});  // extra value, low half
  // With minor 10 and above a second 16-bit half of the extra value follows.
  if (minor >= 10) {
    b.insert(b.end(), {0x01, 0x00});
  }
  b.insert(b.end(), {0x00, 0x05});  // no inner points; end (1,1) key 1: code 13
  b.insert(b.end(), {0x02, 0x00});
  if (minor >= 10) {
    b.insert(b.end(), {0x00, 0x00});
  }
  b.insert(b.end(), {0x01, 0x05, 0x1C});  // inner (2,0): Morton 3 + 5; end (3,3): code 60
  parts.elementsEnd = b.size();
  // Records A come as a u32 count of 1 followed by one 4-byte record.
  putU32(b, 1);
  b.insert(b.end(), {0x0D, 0x73, 0x04, 0x0A});  // record A: codes 13, 0, 4; kind byte
  // Link entries come as a u32 count; each entry then gives its element index as a u32 and a
  // 16-bit record count, low byte first.
  putU32(b, 1);
  putU32(b, 0);                                 // element 0
  b.insert(b.end(), {0x01, 0x00});              // one record
  b.insert(b.end(), {0x00, 0x40, 0x07, 0x0A});  // V 0x4000, W 7, Y 10
  parts.linksEnd = b.size();
  // Records B follow a reserved word and their own count. A body ending at linksEnd, or right
  // after the reserved word, still decodes.
  putU32(b, 0);  // reserved
  putU32(b, 1);
  b.insert(b.end(), {0x0C, 0x00, 0x00, 0x10, 0x03});  // record B: codes 12, 12, 12
  return parts;
}

bool decode(RoadTile& tile, Bytes bytes, uint32_t options, int32_t id = 0x123456,
            const std::string& folder = {}) {
  MemoryStream stream(bytes.data(), bytes.size());
  return tile.decode(stream, id, options, folder);
}

TEST(RoadTileTest, DecodesTheHandTile) {
  RoadTile tile;
  ASSERT_TRUE(decode(tile, handTile(3, 10).body, 0));
  EXPECT_EQ(tile.tileId, 0x123456);
  EXPECT_EQ(tile.version, 3);
  EXPECT_EQ(tile.highIdPart, 7u);
  ASSERT_EQ(tile.elements.size(), 1u);
  ASSERT_EQ(tile.segments.size(), 2u);
  const RoadElement& element = tile.elements[0];
  EXPECT_EQ(element.firstSegment, 0);
  EXPECT_EQ(element.segmentCount, 2);
  EXPECT_EQ(element.subgroupWord, (1u << 30) | (2u << 18) | 3u);
  EXPECT_EQ(element.flags, 0x3F);
  EXPECT_EQ(element.elementLink, 5u << 20);
  // Without the box option the element box stays inverted, with the minimums at INT32_MAX and the
  // maximums at INT32_MIN.
  EXPECT_EQ(element.box, (TileBox{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}));
  const RoadSegment& first = tile.segments[0];
  const RoadSegment& second = tile.segments[1];
  EXPECT_EQ(first.firstPoint, 0);
  EXPECT_EQ(first.pointEnd, 2);  // no inner points: start and end
  // Segment 1 starts on segment 0's end point, so the two segments share point 1 among only four
  // points.
  EXPECT_EQ(second.firstPoint, 1);
  EXPECT_EQ(second.pointEnd, 4);
  EXPECT_EQ(first.startCode, 8u);
  EXPECT_EQ(first.endCode, 13u);
  EXPECT_EQ(second.startCode, 13u);
  EXPECT_EQ(second.endCode, 60u);
  // Here 0x1234 is the low half and 0x0001 the high half, giving 0x11234; segment 1's halves 2 and
  // 0 give 2.
  EXPECT_EQ(first.extraValue, 0x11234);
  EXPECT_EQ(second.extraValue, 2);
  for (const RoadSegment& segment : tile.segments) {
    EXPECT_EQ(segment.attributeIndex, 5u);
    EXPECT_EQ(segment.valueA, 0x11u);
    EXPECT_EQ(segment.valueB, 0x22u);
    EXPECT_EQ(segment.valueC, 0x33u);
    EXPECT_EQ(segment.valueD, 0x44u);
    EXPECT_EQ(segment.country, 137);
    EXPECT_EQ(segment.groupValue, 3);
  }
  EXPECT_EQ(tile.points, (std::vector<MercatorPosition>{{1, 0}, {1, 1}, {2, 0}, {3, 3}}));
  // Without a trailing option nothing after the elements is read.
  EXPECT_TRUE(tile.pointRecordsA.empty());
  EXPECT_TRUE(tile.linkRecords.empty());
  EXPECT_TRUE(tile.pointRecordsB.empty());
  const Parts parts = handTile(3, 10);
  // A body cut right after the elements decodes when no trailing section is asked for, and fails
  // once kTrailingSections wants them.
  EXPECT_TRUE(decode(tile, Bytes(parts.body.begin(), parts.body.begin() + parts.elementsEnd), 0));
  EXPECT_FALSE(decode(tile, Bytes(parts.body.begin(), parts.body.begin() + parts.elementsEnd),
                      RoadTileDecodeOptions::kTrailingSections));
}

TEST(RoadTileTest, OptionsKeepTheTrailingSectionsAndBoxes) {
  RoadTile tile;
  // With mask 0x18F the element box spans its points (1,0) to (3,3), and the link gains the tile
  // id's low 20 bits.
  ASSERT_TRUE(decode(tile, handTile(3, 10).body, 0x18F));
  const RoadElement& element = tile.elements[0];
  EXPECT_EQ(element.box, (TileBox{1, 0, 3, 3}));
  EXPECT_EQ(element.elementLink, (5u << 20) | 0x23456u);
  ASSERT_EQ(tile.pointRecordsA.size(), 1u);
  EXPECT_EQ(tile.pointRecordsA[0].codes[0], 13u);
  EXPECT_EQ(tile.pointRecordsA[0].codes[1], 0u);
  EXPECT_EQ(tile.pointRecordsA[0].codes[2], 4u);
  EXPECT_EQ(tile.pointRecordsA[0].bytes[0], 0x0A);
  EXPECT_EQ(tile.pointRecordsA[0].bytes[1], 0);
  ASSERT_EQ(tile.linkRecords.size(), 1u);
  EXPECT_EQ(tile.linkRecords[0].firstWord, 0x80000003u);
  EXPECT_EQ(tile.linkRecords[0].secondWord, 13u);
  EXPECT_EQ(tile.linkRecords[0].value, 0x4000);
  // The element refers to its link records by first index and count.
  EXPECT_EQ(element.firstLinkRecord, 0);
  EXPECT_EQ(element.linkRecordCount, 1);
  ASSERT_EQ(tile.pointRecordsB.size(), 1u);
  EXPECT_EQ(tile.pointRecordsB[0].codes[2], 12u);
  EXPECT_EQ(tile.pointRecordsB[0].bytes[0], 0x10);
  EXPECT_EQ(tile.pointRecordsB[0].bytes[1], 0x03);

  // Records B end the body; without them there are none, even with their option.
  const Parts parts = handTile(3, 10);
  ASSERT_TRUE(decode(tile, Bytes(parts.body.begin(), parts.body.begin() + parts.linksEnd), 0x19F));
  EXPECT_EQ(tile.pointRecordsA.size(), 1u);
  EXPECT_TRUE(tile.pointRecordsB.empty());
}

TEST(RoadTileTest, ElementLinksAreRotatedAndCompleted) {
  struct Case {
    uint8_t link;
    std::vector<uint8_t> varint;
    uint32_t plain;
    uint32_t completed;
  };
  // A link varint v becomes (v & 0xFFF) << 20 | v >> 12: 5 gives 5 << 20, and 0x12345 gives
  // 0x34500012. Completion fills the zero low 20 bits of 5 << 20 with 0x23456, leaves 0x34500012
  // as it is, and keeps 0 at 0.
  const std::vector<Case> cases = {
      {0x05, {0x05}, 5u << 20, (5u << 20) | 0x23456u},
      {0x00, {0xC5, 0xC6, 0x04}, 0x34500012u, 0x34500012u},  // 0x12345: tile 0x12, index 0x345
      {0x00, {0x00}, 0u, 0u},
  };
  for (const Case& c : cases) {
    Bytes body = handTile(3, 10).body;
    // The link varint follows A (0x11) and B (0x22) at offset 36.
    ASSERT_EQ(body[36], 0x05);
    body.erase(body.begin() + 36);
    body.insert(body.begin() + 36, c.varint.begin(), c.varint.end());
    RoadTile tile;
    ASSERT_TRUE(decode(tile, body, 0));
    EXPECT_EQ(tile.elements[0].elementLink, c.plain);
    ASSERT_TRUE(decode(tile, body, RoadTileDecodeOptions::kCompleteElementLinks));
    EXPECT_EQ(tile.elements[0].elementLink, c.completed);
  }
}

TEST(RoadTileTest, VersionsDecideValuesAndExtraWidth) {
  RoadTile tile;
  // Major 4 has no B or C bytes, but D and records B are still read.
  ASSERT_TRUE(decode(tile, handTile(4, 10).body, 0x19F));
  EXPECT_EQ(tile.segments[0].valueB, 0u);
  EXPECT_EQ(tile.segments[0].valueC, 0u);
  EXPECT_EQ(tile.segments[0].valueD, 0x44u);
  EXPECT_EQ(tile.pointRecordsB.size(), 1u);
  // Minor 9 reads only one 16-bit half of the extra value; the point count is unaffected.
  ASSERT_TRUE(decode(tile, handTile(3, 9).body, 0x19F));
  EXPECT_EQ(tile.segments[0].extraValue, 0x1234);
  EXPECT_EQ(tile.points.size(), 4u);
  EXPECT_EQ(tile.pointRecordsB.size(), 1u);
}

TEST(RoadTileTest, EmptyBodyKeepsTheTile) {
  RoadTile tile;
  ASSERT_TRUE(decode(tile, handTile(3, 10).body, 0));
  uint8_t nothing = 0;
  MemoryStream empty(&nothing, 0);
  testing::internal::CaptureStdout();
  // A failed decode prints the message and keeps the earlier decode's segments.
  EXPECT_FALSE(tile.decode(empty, 42, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot read tile 42!\n");
  EXPECT_EQ(tile.segments.size(), 2u);
}

TEST(RoadTileTest, CompanionRecordsComeFromTheGivenFolder) {
  ScratchFolder folder;
  Bytes records;
  putU32(records, 0x11111111);
  putU32(records, 0x22222222);
  putU32(records, 0x33333333);  // half a record: dropped
  std::ofstream(folder / "7.wng", std::ios::binary)
      .write(reinterpret_cast<const char*>(records.data()),
             static_cast<std::streamsize>(records.size()));
  RoadTile tile;
  // The records file is named after the tile id inside the given folder, which is passed with its
  // trailing slash.
  ASSERT_TRUE(decode(tile, handTile(3, 10).body, RoadTileDecodeOptions::kCompanionRecords, 7,
                     folder.path() + "/"));
  // Two u32s, low word first, make one 64-bit record.
  EXPECT_EQ(tile.companionRecords, (std::vector<uint64_t>{0x2222222211111111ull}));
  // Tile 8 has no file: the decode still succeeds and the records are empty.
  ASSERT_TRUE(decode(tile, handTile(3, 10).body, RoadTileDecodeOptions::kCompanionRecords, 8,
                     folder.path() + "/"));
  EXPECT_TRUE(tile.companionRecords.empty());
}

TEST(RoadTileTest, DamagedBodiesAreRefused) {
  const Parts parts = handTile(3, 10);
  RoadTile tile;
  // Every prefix: refused, except where a trailing section may legally end the body.
  for (size_t length = 1; length < parts.body.size(); ++length) {
    const bool ok = decode(tile, Bytes(parts.body.begin(), parts.body.begin() + length), 0x19F);
    // Only cuts at linksEnd and at linksEnd + 4 end a trailing section cleanly.
    EXPECT_EQ(ok, length == parts.linksEnd || length == parts.linksEnd + 4) << length;
  }
  struct Case {
    const char* what;
    size_t offset;
    Bytes replacement;
  };
  // Offsets into the head's varints: high id at 19, E at 20, S at 21.
  const std::vector<Case> cases = {
      {"element count the bytes cannot hold", 20, {0xFF, 0xFF, 0x03}},
      {"segment count above 65,536", 21, {0x81, 0x80, 0x04}},
      {"more segments than the head's count", 21, {0x01}},
  };
  // As 7-bit varints, {0xFF, 0xFF, 0x03} is 65,535, far more elements than the body can hold, and
  // {0x81, 0x80, 0x04} is 65,537. A segment count of 1 is below the element's two segments.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body = parts.body;
    body.erase(body.begin() + static_cast<ptrdiff_t>(c.offset));
    body.insert(body.begin() + static_cast<ptrdiff_t>(c.offset), c.replacement.begin(),
                c.replacement.end());
    EXPECT_FALSE(decode(tile, body, 0x19F));
  }
  Bytes badEntry = parts.body;
  // elementsEnd + 12 skips the records A count, record A and the link count to reach the entry's
  // element index.
  badEntry[parts.elementsEnd + 12] = 1;  // link entry naming element 1 of 1
  EXPECT_FALSE(decode(tile, badEntry, RoadTileDecodeOptions::kLinkRecords));
  Bytes manyRecords = parts.body;
  // The 16-bit record count becomes 0x00, 0x01, which is 256, while data for only one record
  // follows.
  manyRecords[parts.elementsEnd + 16] = 0;
  manyRecords[parts.elementsEnd + 17] = 1;  // 256 records
  EXPECT_FALSE(decode(tile, manyRecords, RoadTileDecodeOptions::kLinkRecords));
}

}  // namespace
