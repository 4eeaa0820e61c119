// The map package, texture package and version list writers against byte layouts typed
// out by hand, so that a writer and a reader cannot share one mistake.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/data/versions/MapVersionList.h"
#include "tools/mapc/format/MapPackageWriter.h"
#include "tools/mapc/format/TexturePackageWriter.h"
#include "tools/mapc/format/VersionListWriter.h"
#include "tools/mapc/format/WorldTextureTiles.h"

namespace {

using mapc::TextureTileKey;

// Appends the four bytes of value lowest first, so 0x01ABCDEF becomes EF CD AB 01, the order the
// writers are expected to use.
std::string le32(uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  return bytes;
}

// Low word first, then high word, which together make the eight bytes little-endian.
std::string le64(uint64_t value) {
  return le32(static_cast<uint32_t>(value)) + le32(static_cast<uint32_t>(value >> 32));
}

// Concatenates each value as four little-endian bytes, the unit most header and index fields are
// checked in.
std::string words(std::initializer_list<uint32_t> values) {
  std::string bytes;
  for (uint32_t value : values) {
    bytes += le32(value);
  }
  return bytes;
}

// Four 32-bit counts (16 bytes) and four 64-bit offsets (32 bytes) make a 48-byte header; with no
// index and no bodies, every section offset equals 48, the end of the file.
TEST(MapPackageWriterTest, AnEmptyPackageIsTheBareHeaderWithEveryOffsetAtItsEnd) {
  std::string file;
  ASSERT_TRUE(mapc::writeMapPackage({}, file));
  // Each count is zero and each offset points just past the header.
  EXPECT_EQ(file, words({0, 0, 0, 0}) + le64(48) + le64(48) + le64(48) + le64(48));
}

// Bodies are given out of id order, so this case also checks the sorting.
TEST(MapPackageWriterTest, SortsBodiesIntoRunsOfConsecutiveIdsAndSectionsBackToBack) {
  mapc::MapPackageContents contents;
  contents.textBuckets = {{7, std::string("ab\0", 3)}, {3, std::string("x\0", 2)}};
  // Ids 6 and 5 form one run of two once sorted; the body of 5 must then come first in the data.
  contents.roadTiles = {{6, std::string("\1LZ", 3)}, {5, std::string("\0R5", 3)}};
  // Ids 2, 4 and 5 sort into run {2} and run {4, 5}, because 3 is missing.
  contents.shapeTiles = {{5, "S5"}, {2, "S2"}, {4, "S4"}};
  std::string file;
  ASSERT_TRUE(mapc::writeMapPackage(contents, file));

  // Index: 2 buckets (16 bytes), one road run of 2 (16), shape runs {2} and {4, 5} (12 + 16),
  // no POI run: 60 bytes from offset 48, so the text data starts at 108.
  const std::string expected = words({2, 2, 3, 0}) + le64(108) + le64(113) + le64(119) +
                               le64(125) +                               // header
                               words({3, 2, 7, 3}) +                     // text index
                               words({5, 2, 3, 3}) +                     // road runs
                               words({2, 1, 2}) + words({4, 2, 2, 2}) +  // shape runs
                               std::string("x\0ab\0", 5) + std::string("\0R5\1LZ", 6) + "S2S4S5";
  // The header counts bodies per section (2, 2, 3, 0), not runs. Text buckets are listed as id and
  // size pairs. Each run is its first id, its length and then one size per body. Section offsets
  // then follow the data: 108 plus 5 text bytes gives 113, plus 6 road bytes gives 119, and plus 6
  // shape bytes gives 125, where the empty POI section starts at the end.
  EXPECT_EQ(file, expected);
}

TEST(MapPackageWriterTest, RefusesAnIdThatOccursTwiceInOneSection) {
  mapc::MapPackageContents contents;
  contents.poiTiles = {{9, "a"}, {9, "b"}};
  // Seeded with content so that the check below shows a refused write leaves the output empty
  // rather than stale.
  std::string file = "stale";
  EXPECT_FALSE(mapc::writeMapPackage(contents, file));
  EXPECT_TRUE(file.empty());
  // The same id in two sections names two different tiles.
  contents.poiTiles = {{9, "a"}};
  // Ids only need to be unique within a section, so 9 may appear as a POI and as a shape.
  contents.shapeTiles = {{9, "b"}};
  EXPECT_TRUE(mapc::writeMapPackage(contents, file));
}

// Keys are level, row and column, as the tile path below shows.
TEST(TexturePackageWriterTest, WritesHeadEntriesDataAndTailMagic) {
  const std::vector<mapc::TextureTile> tiles = {{{4, 47, 67}, "abc"}, {{5, 94, 134}, "de"}};
  std::string file;
  ASSERT_TRUE(mapc::writeTexturePackage({-1, 2, 3, 4}, tiles, file));
  // The head is the magic word, the four header values as 32-bit words (-1 becomes 0xFFFFFFFF) and
  // the tile count. Each entry is row, column, level, data offset and size. Six head words and two
  // five-word entries take 64 bytes, so "abc" starts at 64 and "de" at 67. The magic word is
  // repeated after the data.
  const std::string expected = words({0x01ABCDEF, 0xFFFFFFFF, 2, 3, 4, 2}) +
                               words({47, 67, 4, 64, 3}) + words({94, 134, 5, 67, 2}) + "abcde" +
                               words({0x01ABCDEF});
  EXPECT_EQ(file, expected);

  // A second call on the same string must replace its contents: with no tiles, only the head with
  // a zero count and the tail magic remain.
  ASSERT_TRUE(mapc::writeTexturePackage({0, 0, 0, 0}, {}, file));
  EXPECT_EQ(file, words({0x01ABCDEF, 0, 0, 0, 0, 0, 0x01ABCDEF}));
}

TEST(WorldTextureTilesTest, TilesOverABoxCountEdgesAndStayInsideTheWorld) {
  // The world is 1 << 25 units across and the level-4 tile is 1 << 18, which gives 128 tiles a
  // side; keys count rows and columns from 1.
  const int32_t level4Side = 1 << 18;
  const int32_t world = 1 << 25;
  struct Case {
    const char* what;
    TileBox box;
    int32_t firstLevel, lastLevel;
    std::vector<TextureTileKey> keys;
  };
  // The box edges are inclusive. A box lying exactly on x = level4Side touches both column 1 and
  // column 2. A box on the far world edge is clamped to tile 128 instead of a 129th tile. Boxes
  // outside the world and inverted boxes yield nothing.
  const Case cases[] = {
      {"the world's corner", {0, 0, 0, 0}, 4, 4, {{4, 1, 1}}},
      {"a box on a tile edge takes both tiles",
       {level4Side, 5, level4Side, 5},
       4,
       4,
       {{4, 1, 1}, {4, 1, 2}}},
      {"levels in order, rows before columns",
       {level4Side - 1, level4Side - 1, level4Side, level4Side},
       3,
       4,
       {{3, 1, 1}, {4, 1, 1}, {4, 1, 2}, {4, 2, 1}, {4, 2, 2}}},
      {"the eastern and southern world edges", {world, world, world, world}, 4, 4, {{4, 128, 128}}},
      {"outside the world", {-9, -9, -1, -1}, 4, 7, {}},
      {"an inverted box", {10, 10, 5, 5}, 4, 7, {}},
  };
  // c.what names the failing case in the message.
  for (const Case& c : cases) {
    EXPECT_EQ(mapc::textureTilesOver(c.box, c.firstLevel, c.lastLevel), c.keys) << c.what;
  }
  // A level-0 tile is 1 << 22 units, so the whole world is 8 by 8 = 64 tiles; each level halves
  // the side.
  EXPECT_EQ(mapc::textureTilesOver({0, 0, world, world}, 0, 0).size(), 64u);
  // Column 2 of row 1 spans x from one tile side to two and y from 0 to one side.
  EXPECT_EQ(mapc::textureTileBox({4, 1, 2}), (TileBox{level4Side, 0, 2 * level4Side, level4Side}));
  EXPECT_EQ(mapc::textureTilePath({5, 94, 134}), "L5/row_94/wtxtr_l5_r94_c134.txp");
}

TEST(WorldTextureTilesTest, LandPixelsAreThoseWhoseCentreLiesInTheLandBox) {
  // Level 7: 32,768 units a tile, 64 a pixel; pixel centres at 32, 96, 160 ...
  const TextureTileKey key{7, 1, 1};
  const std::string payload = mapc::landTexturePayload(key, {0, 0, 100, 100});
  // Each pixel takes 2 bits, so a 512 by 512 tile needs 65,536 bytes, with 128 bytes to a row.
  ASSERT_EQ(payload.size(), 65536u);
  std::string expected(65536, '\0');
  expected[0] = 0x05;    // row 0: pixels 0 and 1, the leftmost in the low bits
  expected[128] = 0x05;  // row 1
  EXPECT_EQ(payload, expected);

  // Each pixel lies in land when the land box is the tile itself: 0x55 is four 01 fields.
  EXPECT_EQ(mapc::landTexturePayload(key, mapc::textureTileBox(key)), std::string(65536, 0x55));
  // The land box starts at 1 << 20, far past this tile's 32,768 units, so the whole tile stays
  // water.
  EXPECT_EQ(mapc::landTexturePayload(key, {1 << 20, 0, 1 << 21, 1 << 21}), std::string(65536, 0));

  // The box a level paints as land keeps a pixel and a half off its edges; the level-7 pixel
  // is 64 units, level 0's 8,192.
  EXPECT_EQ(mapc::textureLandBox({0, 0, 1000, 2000}, 7), (TileBox{96, 96, 904, 1904}));
  // At level 0, a pixel and a half is 12,288 units, which is more than the box's 1,000-unit width,
  // so the shrunken box turns inverted.
  const TileBox small = mapc::textureLandBox({0, 0, 1000, 2000}, 0);
  EXPECT_GT(small.x0, small.x1) << "a box narrower than three pixels paints no land";

  // The tile form is the payload compressed; inflating it under the tile-bucket byte limit must
  // give back the same 65,536 bytes.
  const std::string tile = mapc::landTextureTile(key, {0, 0, 100, 100});
  std::vector<uint8_t> inflated;
  inflateBuffer(reinterpret_cast<const uint8_t*>(tile.data()), tile.size(), inflated,
                DecodeLimits::kTileBucketBytes);
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), expected);
}

TEST(VersionListWriterTest, LinesHoldNineFieldsThatTheEngineReadsBack) {
  std::string line;
  ASSERT_TRUE(mapc::versionListLine(
      "  20150413\t23000 http://127.0.0.1/ router 1.0 names 2.0 traffic  incidents ", line));
  // Leading and trailing blanks are dropped, and tabs and runs of spaces become single spaces.
  EXPECT_EQ(line, "20150413 23000 http://127.0.0.1/ router 1.0 names 2.0 traffic incidents");
  MapVersionRecord record;
  // The engine's own parser must accept the normalised line and find the version in field 1, the
  // minimum revision in field 2 and the incidents server in field 9.
  ASSERT_TRUE(parseMapVersionLine(line, record));
  EXPECT_EQ(record.version, 20150413u);
  EXPECT_EQ(record.minimumRevision, 23000u);
  EXPECT_EQ(record.incidentsServer, "incidents");

  // Eight fields, ten fields, a non-numeric version, a negative revision and an empty line are
  // each refused.
  for (const char* bad : {"20150413 23000 a b c d e f", "20150413 23000 a b c d e f g h",
                          "2015041x 23000 a b c d e f g", "20150413 -1 a b c d e f g", ""}) {
    EXPECT_FALSE(mapc::versionListLine(bad, line)) << bad;
  }
}

}  // namespace
