/*
 * Builds a small road tile source, writes it with the mapc road writer and decodes it with the
 * engine's RoadTile, checking elements, segments, relative points, node codes and the trailing
 * record sections. A second test decodes every strict prefix of the same bytes, and checks the
 * reader never reports more segments than the tile holds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/PositionCode.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "tools/mapc/format/RoadTileWriter.h"

namespace {

// Segment end codes carry the node key in their two low bits, above which sits the position code,
// so the expected values are built the same way.
uint64_t codeOf(const mapc::RoadNode& node) {
  return positionCode(node.x, node.y) << 2 | node.key;
}

// The points in this tile are five from the first element (start, two inner, two segment ends)
// plus three from the second, eight in total. The second group has no subgroups and so adds none.
mapc::RoadTileSource sampleTile() {
  mapc::RoadTileSource tile;
  tile.box = {8500000, 5900000, 8502000, 5901000};
  tile.highIdPart = 12;
  mapc::RoadElementSource first;
  first.attributeIndex = 3;
  first.valueA = 4;
  first.valueC = 9;
  // The reader swaps the two parts: 5 << 12 | 1 comes back as 5 | 1 << 20.
  first.elementLink = 5u << 12 | 1;
  first.first = {8500100, 5900100, 0};
  first.segments.push_back({{{8500150, 5900120, 0}, {8500160, 5900090, 0}}, {8500200, 5900100, 1}});
  first.segments.push_back({{}, {8500300, 5900300, 0}});
  mapc::RoadElementSource second;
  second.attributeIndex = 0;
  second.valueD = 2;
  // This element lies at the far corner of the box, so its relative position is (1999, 999).
  second.first = {8501999, 5900999, 3};
  second.segments.push_back({{{8500000, 5900000, 0}}, {8500100, 5900100, 0}});
  // 137 is the group value that each segment below reports as its country; the packed subgroup
  // word is rearranged the same way as in POI tiles.
  tile.groups.push_back({137, {{1 | 3 << 2 | 7 << 14, {first}}, {0, {second}}}});
  tile.groups.push_back({74 | 2 << 9, {}});
  tile.recordsA.push_back(
      {{{8500200, 5900100, 1}, {8500100, 5900100, 0}, {8500300, 5900300, 0}}, {0x0A, 0}});
  // The link entry names element 1, which the decoded linkRecordCount confirms.
  tile.linkEntries.push_back({1, {{0x81, 34, 0x4142}, {0x4000, 7, 10}}});
  tile.recordsB.push_back(
      {{{8500200, 5900100, 1}, {8500200, 5900100, 1}, {8500200, 5900100, 1}}, {0x10, 3}});
  return tile;
}

TEST(RoadTileRoundTripTest, TheDecoderReadsWhatTheWriterWrote) {
  const mapc::RoadTileSource source = sampleTile();
  std::string body = mapc::writeRoadTile(source);
  MemoryStream stream(reinterpret_cast<uint8_t*>(body.data()), body.size());
  RoadTile tile;
  // Option 0x19F makes the reader also read the trailing point-record and link sections.
  ASSERT_TRUE(tile.decode(stream, 77, 0x19F));
  EXPECT_EQ(tile.version, 3);
  EXPECT_EQ(tile.minorVersion, 10);
  EXPECT_EQ(tile.box, source.box);
  EXPECT_EQ(tile.highIdPart, 12u);
  ASSERT_EQ(tile.elements.size(), 2u);
  ASSERT_EQ(tile.segments.size(), 3u);
  EXPECT_EQ(tile.points.size(), 8u);
  EXPECT_EQ(tile.elements[0].subgroupWord, (1u << 30) | (3u << 18) | 7u);
  EXPECT_EQ(tile.elements[0].elementLink, 5u | (1u << 20));
  EXPECT_EQ(tile.elements[1].elementLink, 0u);
  // The element box is the bounds of all its points, inner ones included: the minimum y, 5900090,
  // comes from an inner point.
  EXPECT_EQ(tile.elements[0].box, (TileBox{8500100, 5900090, 8500300, 5900300}));
  EXPECT_EQ(tile.segments[0].valueA, 4u);
  EXPECT_EQ(tile.segments[0].valueC, 9u);
  EXPECT_EQ(tile.segments[0].country, 137);
  EXPECT_EQ(tile.segments[2].valueD, 2u);
  EXPECT_EQ(tile.segments[2].attributeIndex, 0u);
  EXPECT_EQ(tile.segments[0].startCode, codeOf({8500100, 5900100, 0}));
  EXPECT_EQ(tile.segments[0].endCode, codeOf({8500200, 5900100, 1}));
  EXPECT_EQ(tile.segments[1].endCode, codeOf({8500300, 5900300, 0}));
  EXPECT_EQ(tile.segments[2].startCode, codeOf({8501999, 5900999, 3}));
  // Points relative to the corner, inner ones included.
  EXPECT_EQ(tile.points[1], (MercatorPosition{150, 120}));
  EXPECT_EQ(tile.points[5], (MercatorPosition{1999, 999}));
  EXPECT_EQ(tile.points[6], (MercatorPosition{0, 0}));
  ASSERT_EQ(tile.pointRecordsA.size(), 1u);
  EXPECT_EQ(tile.pointRecordsA[0].codes[0], codeOf({8500200, 5900100, 1}));
  EXPECT_EQ(tile.pointRecordsA[0].codes[2], codeOf({8500300, 5900300, 0}));
  EXPECT_EQ(tile.pointRecordsA[0].bytes[0], 0x0A);
  ASSERT_EQ(tile.linkRecords.size(), 2u);
  EXPECT_EQ(tile.elements[1].linkRecordCount, 2);
  EXPECT_EQ(tile.linkRecords[0].firstWord, 17u);
  EXPECT_EQ(tile.linkRecords[0].secondWord, 0x4142u);
  EXPECT_EQ(tile.linkRecords[1].secondWord, 13u);
  ASSERT_EQ(tile.pointRecordsB.size(), 1u);
  EXPECT_EQ(tile.pointRecordsB[0].bytes[1], 3);
  // The elements end where the trailing sections begin: option 0 reads nothing more.
  MemoryStream again(reinterpret_cast<uint8_t*>(body.data()), body.size());
  // A new stream starts the second decode from the first byte again.
  ASSERT_TRUE(tile.decode(again, 77, 0));
  EXPECT_TRUE(tile.linkRecords.empty());
}

TEST(RoadTileRoundTripTest, EveryPrefixOfAWrittenTileIsHandledSafely) {
  std::string body = mapc::writeRoadTile(sampleTile());
  RoadTile tile;
  // Only strict prefixes are tried, so each one is truncated somewhere. decode's result is ignored
  // and its printed output is captured and dropped; the test only needs each call to return
  // without ever reporting more segments than the full tile has.
  for (size_t length = 0; length < body.size(); ++length) {
    std::string cut = body.substr(0, length);
    MemoryStream stream(reinterpret_cast<uint8_t*>(cut.data()), cut.size());
    testing::internal::CaptureStdout();
    tile.decode(stream, 1, 0x19F);
    testing::internal::GetCapturedStdout();
    EXPECT_LE(tile.segments.size(), 3u);
  }
}

}  // namespace
