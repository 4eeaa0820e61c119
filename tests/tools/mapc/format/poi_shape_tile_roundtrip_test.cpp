/*
 * Writes a POI tile and a shape tile from in-memory sources with the mapc writers, then decodes
 * the bytes with the engine's POITile and ShapeTile readers and compares field by field. Grouping,
 * per-POI extra texts, coordinates stored relative to the box corner, and the renumbering the
 * readers apply to packed words and name indices are what the checks pin down.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "tools/mapc/format/POITileWriter.h"
#include "tools/mapc/format/ShapeTileWriter.h"

namespace {

// Lets the readers consume a writer's output by pointing a MemoryStream at the string's bytes and
// size.
MemoryStream view(std::string& bytes) {
  return MemoryStream(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
}

TEST(POITileRoundTripTest, TheDecoderReadsWhatTheWriterWrote) {
  mapc::POITileSource source;
  source.box = {8600000, 5970000, 8601000, 5971000};
  // texts[0] and texts[2] are set and texts[1] stays empty, which the flags check below relies on.
  mapc::POISource monaco{8600500, 5970500, "Monaco/Monaco/////////Monaco#36371$2", {}};
  monaco.texts[0] = "en:Monaco";
  monaco.texts[2] = "+377";
  mapc::POISource cafe{8600001, 5970999, "Cafe", {}};
  mapc::POISource bar{8600999, 5970000, "Bar", {}};
  source.groups.push_back({0, {{69, {monaco}}, {511, {cafe}}}});
  // The packed word 1 | 4 << 2 | 2 << 14 comes back from the reader rearranged: the 2-bit field
  // moves to bit 30, the middle field to bit 18 and the top field to the low bits.
  source.groups.push_back({1 | 4 << 2 | 2 << 14, {{513, {bar}}}});
  std::string body = mapc::writePOITile(source);
  MemoryStream stream = view(body);
  POITile tile;
  ASSERT_TRUE(tile.decode(stream, 2, 0));
  // These version values are stamped by the writer, not taken from the source.
  EXPECT_EQ(tile.minorVersion, 8);
  EXPECT_EQ(tile.patch, 2);
  EXPECT_TRUE(tile.hasTexts);
  EXPECT_EQ(tile.box, source.box);
  // POIs come back in the order of the groups and subgroups that hold them, so Monaco, Cafe and
  // Bar take indices 0, 1 and 2.
  ASSERT_EQ(tile.pois.size(), 3u);
  EXPECT_EQ(tile.pois[0].name, monaco.name);
  EXPECT_EQ(tile.pois[0].x, 8600500);
  EXPECT_EQ(tile.pois[0].y, 5970500);
  EXPECT_EQ(tile.pois[0].rank, 100021760);
  // Flags 5 has bits 0 and 2 set, which matches the two texts given to Monaco.
  EXPECT_EQ(tile.extraTexts.at(0).flags, 5);
  EXPECT_EQ(tile.extraTexts.at(0).texts[2], "+377");
  EXPECT_EQ(tile.pois[1].name, "Cafe");
  EXPECT_EQ(tile.pois[1].x, 8600001);
  EXPECT_EQ(tile.pois[1].y, 5970999);
  // Cafe has no texts, so it gets no extra-text entry at all.
  EXPECT_EQ(tile.extraTexts.count(1), 0u);
  EXPECT_EQ(tile.pois[2].groupWord, (1u << 30) | (4u << 18) | 2u);
  EXPECT_EQ(tile.pois[2].x, 8600999);
}

TEST(ShapeTileRoundTripTest, TheDecoderReadsWhatTheWriterWrote) {
  mapc::ShapeTileSource source;
  source.box = {8600000, 5970000, 8601000, 5971000};
  source.names = {"Border#2", "Le Larvotto"};
  // The line's first field is its index into source.names, so this boundary line uses "Le
  // Larvotto".
  mapc::ShapeGroupSource boundary{1141, {{1, {{8600000, 5970000}, {8600100, 5970200}}}}, {}};
  mapc::ShapeGroupSource sea{1012,
                             {},
                             {{{{{8600000, 5970000}, {8601000, 5970000}, {8601000, 5971000}},
                                {{8600500, 5970500}, {8600600, 5970500}, {8600600, 5970600}}}}}};
  mapc::ShapeGroupSource coast{1131, {{0, {{8600300, 5970300}, {8600301, 5970301}}}}, {}};
  source.groups = {boundary, sea, coast};
  std::string body = mapc::writeShapeTile(source);
  MemoryStream stream = view(body);
  ShapeTile tile;
  ASSERT_TRUE(tile.decode(stream, 9));
  EXPECT_EQ(tile.names, source.names);
  // The two line groups give two lines, boundary first and coast second; the sea gives the only
  // polygon.
  ASSERT_EQ(tile.lines.size(), 2u);
  ASSERT_EQ(tile.polygons.size(), 1u);
  std::string name;
  // The reader reports a line's name index plus one, so index 1 becomes 2 and index 0 becomes 1.
  EXPECT_EQ(tile.getElementNameNumber(0, name), 2);
  EXPECT_EQ(tile.getElementNameNumber(1, name), 1);
  EXPECT_EQ(tile.polygons[0].ringSizes, (std::vector<int16_t>{3, 3}));
  int32_t first = 0;
  int32_t end = 0;
  tile.getPolygonRange(0, first, end);
  EXPECT_EQ(end - first, 6);
  // Point 4 of the polygon is the second point of the inner ring: (8600600, 5970500) less the box
  // corner (8600000, 5970000) is (600, 500).
  EXPECT_EQ(tile.points[static_cast<size_t>(first) + 4], (MercatorPosition{600, 500}));
  // The coast line comes after the boundary line, so its feature's first line is 1.
  EXPECT_EQ(tile.featureIndex.at(1131).firstLine, 1);
  EXPECT_EQ(tile.featureIndex.at(1012).polygonCount, 1);
  tile.getElementRange(1, first, end);
  EXPECT_EQ(tile.points[static_cast<size_t>(end) - 1], (MercatorPosition{301, 301}));
  EXPECT_TRUE(tile.marks.empty());
}

}  // namespace
