/*
 * Checks POI tile decoding against a hand-built body. The full decode sorts POIs by category,
 * ranks them from the numbers in their names, and builds the category index, the index map and the
 * extra texts; the positions-only mode keeps file order and builds none of these. handTile is
 * built on head, which writes the lead byte, the version minor and patch, the optional texts word
 * and an all-zero box, and on putText, which writes a length byte and then the text. Further tests
 * cover which versions carry the texts word, the rank rules through readNameNumbers and rankOf,
 * and the refusal of truncated or overlong bodies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/POITile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A single length byte comes first, so every text the tests write stays under 256 bytes.
void putText(Bytes& b, const std::string& text) {
  b.push_back(static_cast<uint8_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}

Bytes head(uint8_t minor, uint8_t patch, std::vector<uint8_t> textsWord) {
  Bytes b = {0x81, minor, patch};
  b.insert(b.end(), textsWord.begin(), textsWord.end());
  b.resize(b.size() + 16, 0);  // box 0, 0, 0, 0
  return b;
}

// Group 0: towns "Small" (texts 0 and 2) at (1,0) and "Big#9000" at (1,1), the city
// "Paris#2500000" at (1,1); group 1 | 2 << 2 | 3 << 14: the country "Greenland" at (1,0).
Bytes handTile() {
  // Version 8.2 with texts word 1 turns texts on, so each subgroup header below carries a flag
  // byte.
  Bytes b = head(8, 2, {0x01, 0x00});
  b.insert(b.end(), {0x02, 0x00, 0x02});        // 2 groups; w 0, 2 subgroups
  b.insert(b.end(), {0xD3, 0x01, 0x02, 0x01});  // 211, 2 POIs, subgroup flag
  b.push_back(0x02);
  putText(b, "Small");
  // Flags 5 set bits 0 and 2, so texts 0 and 2 follow ("w" and "p") and text 1 stays empty, as the
  // first test expects.
  b.push_back(0x05);
  putText(b, "w");
  putText(b, "p");
  b.push_back(0x01);
  putText(b, "Big#9000");
  b.push_back(0x00);
  b.insert(b.end(), {0x45, 0x01, 0x00});  // 69, 1 POI, no flags
  b.push_back(0x00);
  putText(b, "Paris#2500000");
  b.insert(b.end(), {0x89, 0x80, 0x03, 0x01, 0x52, 0x01, 0x00});  // w, 82, 1 POI
  b.push_back(0x7F);
  putText(b, "Greenland");
  return b;
}

bool decode(POITile& tile, Bytes bytes, uint32_t options) {
  MemoryStream stream(bytes.data(), bytes.size());
  return tile.decode(stream, 3, options);
}

TEST(POITileTest, DecodesRanksAndFilesByCategory) {
  POITile tile;
  ASSERT_TRUE(decode(tile, handTile(), 0));
  ASSERT_EQ(tile.pois.size(), 4u);
  // Categories ascending; the big town is listed with the cities but keeps its category.
  EXPECT_EQ(tile.pois[0].name, "Big#9000");
  EXPECT_EQ(tile.pois[0].category, 211);
  EXPECT_EQ(tile.pois[0].rank, 9000 * 128 + 1);
  EXPECT_EQ(tile.pois[1].name, "Paris#2500000");
  EXPECT_EQ(tile.pois[1].dollarNumber, 2u);
  EXPECT_EQ(tile.pois[1].rank, 6406912000LL);
  EXPECT_EQ(tile.pois[2].name, "Greenland");
  EXPECT_EQ(tile.pois[2].hashNumber, 5000000u);
  EXPECT_EQ(tile.pois[2].groupWord, (1u << 30) | (2u << 18) | 3u);
  EXPECT_EQ(tile.pois[2].x, 1);
  EXPECT_EQ(tile.pois[2].y, 0);
  EXPECT_EQ(tile.pois[3].name, "Small");
  EXPECT_EQ(tile.pois[3].rank, 0);
  // indexMap follows file order: Small, Big, Paris and Greenland come first to fourth in the file
  // and land at sorted places 3, 0, 1 and 2.
  EXPECT_EQ(tile.indexMap, (std::vector<uint16_t>{3, 0, 1, 2}));
  EXPECT_EQ(tile.categoryIndex.size(), 3u);
  // Category 69 spans sorted places 0 and 1 because Big, though of category 211, is listed with
  // the cities.
  EXPECT_EQ(tile.categoryIndex.at(69).first, 0);
  EXPECT_EQ(tile.categoryIndex.at(69).count, 2);
  EXPECT_EQ(tile.categoryIndex.at(82).first, 2);
  EXPECT_EQ(tile.categoryIndex.at(211).first, 3);
  ASSERT_EQ(tile.extraTexts.size(), 1u);
  // Extra texts are keyed by sorted place, and Small sits at place 3.
  const POIExtraTexts& texts = tile.extraTexts.at(3);
  EXPECT_EQ(texts.flags, 5);
  EXPECT_EQ(texts.texts[0], "w");
  EXPECT_EQ(texts.texts[1], "");
  EXPECT_EQ(texts.texts[2], "p");
}

TEST(POITileTest, PositionsOnlyKeepsFileOrder) {
  POITile tile;
  ASSERT_TRUE(decode(tile, handTile(), POITileDecodeOptions::kPositionsOnly));
  ASSERT_EQ(tile.pois.size(), 4u);
  const std::vector<uint16_t> categories = {tile.pois[0].category, tile.pois[1].category,
                                            tile.pois[2].category, tile.pois[3].category};
  // File order: the two towns of subgroup 211, then Paris's 69, then Greenland's 82.
  EXPECT_EQ(categories, (std::vector<uint16_t>{211, 211, 69, 82}));
  EXPECT_EQ(tile.pois[1].x, 1);
  EXPECT_EQ(tile.pois[1].y, 1);
  EXPECT_TRUE(tile.pois[1].name.empty());
  EXPECT_TRUE(tile.categoryIndex.empty());
  EXPECT_TRUE(tile.indexMap.empty());
  EXPECT_TRUE(tile.extraTexts.empty());
}

TEST(POITileTest, TheTextsWordDependsOnMinorAndPatch) {
  struct Case {
    uint8_t minor;
    uint8_t patch;
    std::vector<uint8_t> textsWord;
    bool hasTexts;
  };
  // Versions 8.1 and 7.5 have no texts word. From 8.2 on, the word is read, and among these cases
  // texts are on when it is 1. The subgroup flag byte is present only in the cases where texts are
  // on.
  const std::vector<Case> cases = {{8, 1, {}, false},
                                   {8, 2, {0x00, 0x00}, false},
                                   {8, 2, {0x01, 0x00}, true},
                                   {9, 0, {0x01, 0x00}, true},
                                   {7, 5, {}, false}};
  for (const Case& c : cases) {
    Bytes b = head(c.minor, c.patch, c.textsWord);
    b.insert(b.end(), {0x01, 0x00, 0x01, 0xFE, 0x03, 0x01});  // one group, 510, one POI
    if (c.hasTexts) {
      b.push_back(0x00);  // subgroup flag
    }
    b.push_back(0x00);
    putText(b, "x");
    POITile tile;
    ASSERT_TRUE(decode(tile, b, 0)) << int{c.minor} << "." << int{c.patch};
    EXPECT_EQ(tile.hasTexts, c.hasTexts);
    ASSERT_EQ(tile.pois.size(), 1u);
    EXPECT_EQ(tile.pois[0].name, "x");
  }
}

TEST(POITileTest, RanksFollowCategoryAndNumbers) {
  struct Case {
    const char* name;
    uint16_t category;
    bool alternative;
    int64_t rank;
  };
  const std::vector<Case> cases = {
      {"Madrid#2999999", 69, false, 390399872}, {"Monaco#36371$2", 69, false, 100021760},
      {"Frankland", 82, false, 128000000},      {"Frankland", 82, true, 512000000},
      {"Greenland#12", 82, false, 640000000},   {"Nowhere", 193, false, 0},
      {"Nowhere", 193, true, 64000000},         {"Shire#1000", 418, false, 100 * 128},
      {"Burg#1000$4", 211, true, 2300 * 128},   {"Cafe$3", 511, false, 600 * 128},
  };
  for (const Case& c : cases) {
    uint32_t hash = 0;
    uint32_t dollar = 0;
    POITile::readNameNumbers(c.name, c.category, hash, dollar);
    // The fourth argument is added to the rank unchanged: every case expects its rank plus 5.
    EXPECT_EQ(POITile::rankOf(c.category, hash, dollar, 5, c.alternative), c.rank + 5) << c.name;
  }
  uint32_t hash = 0;
  uint32_t dollar = 0;
  // Numbers too large for 32 bits come back as UINT32_MAX rather than wrapped.
  POITile::readNameNumbers("Huge#99999999999$77777777777", 510, hash, dollar);
  EXPECT_EQ(hash, UINT32_MAX);
  EXPECT_EQ(dollar, UINT32_MAX);
  // The expected value is computed in 64 bits, because UINT32_MAX * 3 / 2 alone exceeds 32 bits.
  EXPECT_EQ(POITile::rankOf(69, UINT32_MAX, 4, 0, false),
            (int64_t{UINT32_MAX} * 3 / 2 + 800 + 50000) * 128);
}

TEST(POITileTest, DamagedBodiesAreRefused) {
  const Bytes good = handTile();
  POITile tile;
  // No prefix of the hand tile decodes, so every byte up to the last is needed.
  for (size_t length = 1; length < good.size(); ++length) {
    EXPECT_FALSE(
        decode(tile, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)), 0))
        << length;
  }
  Bytes tooMany = head(8, 1, {});
  // The body announces 70,000 POIs and is padded with 140,000 zero bytes, so it does not simply
  // run short.
  tooMany.insert(tooMany.end(), {0x01, 0x00, 0x01, 0x45, 0xF0, 0xA2, 0x04});  // 70,000 POIs
  tooMany.resize(tooMany.size() + 140000, 0);
  EXPECT_FALSE(decode(tile, tooMany, 0));
  Bytes longName = head(8, 1, {});
  // The name's length byte says 127, but only one byte follows.
  longName.insert(longName.end(), {0x01, 0x00, 0x01, 0x45, 0x01, 0x00, 0x7F, 'a'});
  EXPECT_FALSE(decode(tile, longName, 0));

  ASSERT_TRUE(decode(tile, good, 0));
  uint8_t nothing = 0;
  MemoryStream empty(&nothing, 0);
  testing::internal::CaptureStdout();
  // A failed decode of an empty stream prints this message and leaves the previous decode's four
  // POIs in place.
  EXPECT_FALSE(tile.decode(empty, 12, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open POI tile 12!\n");
  EXPECT_EQ(tile.pois.size(), 4u);
}

}  // namespace
