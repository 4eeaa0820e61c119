/*
 * Tests ShapeTile::decode on a hand-built body and the accessors over what it yields: the name
 * table, the index of line and polygon ranges per feature code, the shared point and mark arrays,
 * and the number parsed after '#' in a name. Every body goes through a MemoryStream as tile 5.
 * Truncated bodies, an unterminated name, oversized counts and an empty stream must all make
 * decode return false. A failed decode leaves the lines of an earlier successful decode in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/ShapeTile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Names "River#12" and "Wall"; a named line of code 1133 with three points and marks
// 10, 15, 12; code 1130 with a line of three points without marks, a line with a mark count
// of 0 (one mark, 7) and a polygon of one ring of two points without marks.
Bytes handTile() {
  Bytes b = {0x81, 0x05, 0x00};
  for (int i = 0; i < 16; ++i) {
    b.push_back(0);  // box 0, 0, 0, 0
  }
  b.push_back(0x02);
  // Each name is copied with its terminating zero byte; the unterminated case in
  // DamagedBodiesAreRefused shows that a name without it fails.
  for (const char* name : {"River#12", "Wall"}) {
    b.insert(b.end(), name, name + std::char_traits<char>::length(name) + 1);
  }
  b.push_back(0x02);                                  // groups
  b.insert(b.end(), {0x85, 0x01, 0x01, 0x00});        // 1133: one line
  b.insert(b.end(), {0x01, 0x07, 0x02, 0x01, 0x7E});  // name 1, 3 points, marks
  b.insert(b.end(), {0x03, 0x0A, 0x05, 0x7D});        // marks 10, +5, -3
  b.insert(b.end(), {0x82, 0x01, 0x02, 0x01});        // 1130: two lines, a polygon
  b.insert(b.end(), {0x06, 0x00, 0x00, 0x00});        // three points, no marks
  b.insert(b.end(), {0x01, 0x00, 0x07});              // no points, mark count 0
  b.insert(b.end(), {0x01, 0x02, 0x02, 0x01, 0x00});  // one ring of 2, no marks
  return b;
}

// The bytes are taken by value so the stream points into a vector that lives until decode returns.
bool decode(ShapeTile& tile, Bytes bytes) {
  MemoryStream stream(bytes.data(), bytes.size());
  return tile.decode(stream, 5);
}

TEST(ShapeTileTest, DecodesTheHandTile) {
  ShapeTile tile;
  ASSERT_TRUE(decode(tile, handTile()));
  EXPECT_EQ(tile.version, 1);
  ASSERT_EQ(tile.names, (std::vector<std::string>{"River#12", "Wall"}));
  const ShapeFeatureRange named = tile.featureIndex.at(1133);
  EXPECT_EQ(named.firstLine, 0);
  EXPECT_EQ(named.lineCount, 1);
  const ShapeFeatureRange plain = tile.featureIndex.at(1130);
  EXPECT_EQ(plain.firstLine, 1);
  EXPECT_EQ(plain.lineCount, 2);
  EXPECT_EQ(plain.firstPolygon, 0);
  EXPECT_EQ(plain.polygonCount, 1);
  EXPECT_EQ(tile.points, (std::vector<MercatorPosition>{
                             {1, 0}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 2}}));
  EXPECT_EQ(tile.marks, (std::vector<int16_t>{10, 15, 12, 7}));
  int32_t first = 0;
  int32_t end = 0;
  // Ranges are half-open: first is the first point index and end is one past the last, so 3 and 6
  // cover three points.
  tile.getElementRange(1, first, end);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(end, 6);
  const int16_t* markBegin = nullptr;
  const int16_t* markEnd = nullptr;
  EXPECT_TRUE(tile.getElementPoints(0, markBegin, markEnd));
  EXPECT_EQ(markEnd - markBegin, 3);
  EXPECT_FALSE(tile.getElementPoints(1, markBegin, markEnd));
  EXPECT_TRUE(tile.getElementPoints(2, markBegin, markEnd));
  EXPECT_EQ(*markBegin, 7);
  tile.getPolygonRange(0, first, end);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(end, 8);
  EXPECT_FALSE(tile.getPolygonPoints(0, markBegin, markEnd));
  std::string name;
  // The number after '#' is returned and the full name is written out. An element whose name has
  // no such number yields 1.
  EXPECT_EQ(tile.getElementNameNumber(0, name), 12);
  EXPECT_EQ(name, "River#12");
  EXPECT_EQ(tile.getElementNameNumber(1, name), 1);
}

TEST(ShapeTileTest, NameNumbersAndNameIndexes) {
  struct Case {
    const char* name;
    uint8_t index;
    int32_t number;
  };
  // Name index 1 picks the single name. Index 0 and index 2 (past the only name) both yield 1, as
  // does a '#' with no digits. A number too large for int32 is clamped to INT32_MAX.
  const std::vector<Case> cases = {
      {"Wall", 1, 1},  {"Border#8", 1, 8}, {"Odd#", 1, 1}, {"Big#99999999999", 1, INT32_MAX},
      {"Any#3", 0, 1}, {"Any#3", 2, 1},
  };
  for (const Case& c : cases) {
    // The same 17-byte start as the damaged cases, then one name, then one group holding one line
    // whose name index is c.index.
    Bytes b(17, 0);
    b[0] = 0x01;
    b.push_back(0x01);
    b.insert(b.end(), c.name, c.name + std::char_traits<char>::length(c.name) + 1);
    b.insert(b.end(), {0x01, 0x8D, 0x01, 0x01, 0x00, c.index, 0x00});  // 1141, one line
    ShapeTile tile;
    ASSERT_TRUE(decode(tile, b)) << c.name;
    std::string name;
    EXPECT_EQ(tile.getElementNameNumber(0, name), c.number) << c.name;
  }
}

TEST(ShapeTileTest, APointCountPastTheInt32RangeIsRefusedBeforeItIsSummed) {
  // Found by coverage-guided fuzzing: a line's point count near 2^31 after many points.
  const char* source = std::getenv("YPK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream file(
      std::string(source) +
          "/tests/shared/vxcc/data/formats/corpus/shape_tile/shape-tile-point-overflow.bin",
      std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(file), {}};
  // The size check catches a missing or changed corpus file, which would otherwise make the
  // expected false meaningless.
  ASSERT_EQ(bytes.size(), 56u);
  ShapeTile tile;
  EXPECT_FALSE(decode(tile, bytes));
}

TEST(ShapeTileTest, DamagedBodiesAreRefused) {
  ShapeTile tile;
  const Bytes good = handTile();
  // Every strict prefix of the valid hand tile must fail, so decode may accept no body that ends
  // early at any point.
  for (size_t length = 1; length < good.size(); ++length) {
    EXPECT_FALSE(decode(tile, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length))))
        << length;
  }
  Bytes unterminated(17, 0);
  unterminated[0] = 0x01;
  unterminated.insert(unterminated.end(), {0x01, 'a', 'b'});
  EXPECT_FALSE(decode(tile, unterminated));
  Bytes bigRing(17, 0);
  bigRing[0] = 0x01;
  bigRing.insert(bigRing.end(), {0x00, 0x01, 0x02, 0x00, 0x01, 0x01, 0x80, 0x80, 0x02});
  // Padding with 40000 zero bytes means the body does not simply run out, so the false result has
  // to come from the count it declares.
  bigRing.resize(bigRing.size() + 40000, 0);
  EXPECT_FALSE(decode(tile, bigRing));
  Bytes manyLines(17, 0);
  manyLines[0] = 0x01;
  manyLines.insert(manyLines.end(), {0x00, 0x01, 0x02, 0x80, 0x80, 0x02, 0x00});
  manyLines.resize(manyLines.size() + 40000, 0);
  EXPECT_FALSE(decode(tile, manyLines));

  uint8_t nothing = 0;
  MemoryStream empty(&nothing, 0);
  ASSERT_TRUE(decode(tile, good));
  // On an empty stream decode prints a message naming the tile number. The capture checks its
  // exact text, with 4000000000 printed as an unsigned value.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tile.decode(empty, 4000000000u));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open shape tile 4000000000!\n");
  // The failed decode did not clear the three lines left by the earlier good decode.
  EXPECT_EQ(tile.lines.size(), 3u);
}

}  // namespace
