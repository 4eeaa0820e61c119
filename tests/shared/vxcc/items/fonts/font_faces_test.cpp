/*
 * Tests UTF-8 decoding, right-to-left detection and the reordering of label text as tables of
 * cases, then how AbstractFont turns a list of font files into faces, all without GL. The
 * FontFacesTest fixture sends the engine log into a scratch folder at SetUp. Each face test can
 * then count the error lines its construction logged for bundled, missing or corrupt files.
 * loadGlyph is expected to give the index of the first face that maps a code point, or -1 if no
 * face does.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/items/fonts/AbstractFont.h"
#include "shared/vxcc/items/fonts/RightToLeft.h"
#include "shared/vxcc/items/fonts/Utf8Decode.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The face layer and the text rules every piece of map text goes through, without GL.
namespace {

// Each reversed constant is its word with the code points, not the bytes, in reverse order, so
// every two-byte sequence stays intact.
const std::string kShalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";          // שלום
const std::string kShalomReversed = "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9";  // םולש
const std::string kOlam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";            // עולם
const std::string kOlamReversed = "\xD7\x9D\xD7\x9C\xD7\x95\xD7\xA2";    // םלוע

std::vector<uint32_t> decoded(const std::string& text) {
  // The 0xDEAD sentinel is absent from every expected result, including {} for "", which shows
  // that decodeUtf8 replaces the vector's contents instead of appending.
  std::vector<uint32_t> codePoints{0xDEAD};
  decodeUtf8(text, codePoints);
  return codePoints;
}

// The parameter is taken by value because reorderRightToLeft rewrites its argument in place.
std::string reordered(std::string text) {
  AbstractFont::reorderRightToLeft(text);
  return text;
}

TEST(Utf8DecodeTest, ReadsEveryLengthAndEndsSafely) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codePoints;
  };
  // Sequences of one to six bytes decode, the five- and six-byte forms included. A NUL stops
  // decoding, whether overlong or embedded; the last case gives its length 3 explicitly so the NUL
  // stays in the string.
  const std::vector<Case> cases = {
      {"", {}},
      {"Az", {'A', 'z'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF8\x88\x80\x80\x80", {0x200000}},
      {"\xFC\x84\x80\x80\x80\x80", {0x4000000}},
      // The overlong NUL ends the text.
      {"a\xC0\x80z", {'a'}},
      // A stray following byte stands for itself.
      {"\x80"
       "b",
       {0x80, 'b'}},
      // Cut short by the end of the text.
      {"x\xC3", {'x'}},
      {"x\xF0\x9F\x98", {'x'}},
      {std::string("a\0b", 3), {'a'}},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(decoded(entry.bytes), entry.codePoints) << entry.bytes;
  }
  // Three-byte sequences without valid following bytes still decode, and the cut-short
  // last one ends the text.
  const std::string huge(1 << 20, '\xE2');
  // 1048576 bytes make 349525 three-byte sequences, and the single leftover byte is a cut-short
  // sequence that ends the text.
  EXPECT_EQ(decoded(huge).size(), (std::size_t{1} << 20) / 3);
  // Plain ASCII gives one code point per byte.
  EXPECT_EQ(decoded(std::string(1 << 20, 'q')).size(), std::size_t{1} << 20);
}

TEST(RightToLeftTest, DirectionOfCodePoints) {
  // The probes sit on either side of range edges: 0x04FF and 0x05D0, 0x0800 and 0x2D30, 0xFB1C and
  // 0xFB1D, 0x10B00 and 0x10B80.
  EXPECT_FALSE(isRightToLeft('A'));
  EXPECT_FALSE(isRightToLeft(0x04FF));
  EXPECT_TRUE(isRightToLeft(0x05D0));
  EXPECT_TRUE(isRightToLeft(0x0627));
  EXPECT_FALSE(isRightToLeft(0x0800));
  EXPECT_TRUE(isRightToLeft(0x2D30));
  // The Latin and Armenian ligatures read left to right.
  EXPECT_FALSE(isRightToLeft(0xFB01));
  EXPECT_FALSE(isRightToLeft(0xFB1C));
  EXPECT_TRUE(isRightToLeft(0xFB1D));
  EXPECT_TRUE(isRightToLeft(0x10B00));
  EXPECT_FALSE(isRightToLeft(0x10B80));
}

TEST(RightToLeftTest, ReordersLabelTexts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Blanks at either end are trimmed, so an all-blank text becomes empty. Right-to-left words are
  // each reversed and their order swapped, while left-to-right words keep their places. A text
  // starting with "(" gains a leading blank.
  const std::vector<Case> cases = {
      {"", ""},
      {"Monaco", "Monaco"},
      {" Monaco ", "Monaco"},
      {"Rue de la Paix", "Rue de la Paix"},
      {kShalom + " " + kOlam, kOlamReversed + " " + kShalomReversed},
      {"Rue " + kShalom, "Rue " + kShalomReversed},
      {kShalom + " (Rue)", kShalomReversed + " (Rue)"},
      {"(" + kShalom + ")", " (" + kShalomReversed + ")"},
      {"Rue " + kShalom + " Nord", "Rue " + kShalomReversed + " Nord"},
      {"Rue \xEF\xAC\x81n", "Rue \xEF\xAC\x81n"},
      {"((", " (("},
      {")", ")"},
      {"( )", " ( )"},
      {"(", " ("},
      {"   ", ""},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(reordered(entry.text), entry.expected) << entry.text;
  }
}

TEST(RightToLeftTest, LongAndHugeTextsStayBounded) {
  std::string word;
  while (word.size() < 2000) {
    word += kShalom;
  }
  std::string reversedWord = word;
  // Reversing a purely right-to-left word gives the reference for reordering it. The size must not
  // change, and the result starts with kShalomReversed because the word repeats kShalom.
  reverseRightToLeftRun(reversedWord);
  EXPECT_EQ(reversedWord.size(), word.size());
  EXPECT_EQ(reordered(word), reversedWord);
  EXPECT_EQ(reversedWord.substr(0, kShalomReversed.size()), kShalomReversed);

  std::string huge;
  // About a megabyte of bracketed mixed text checks that reordering grows the text by at most two
  // bytes for each opening bracket.
  while (huge.size() < (1u << 20)) {
    huge += "(" + kShalom + " Rue) ";
  }
  const std::string result = reordered(huge);
  std::size_t brackets = 0;
  for (const char c : huge) {
    brackets += c == '(' ? 1 : 0;
  }
  EXPECT_LE(result.size(), huge.size() + 2 * brackets);
}

class FontFacesTest : public ::testing::Test {
 protected:
  // Pointing the log at this test's scratch folder means errors() sees only lines logged during
  // this test.
  void SetUp() override { captureEngineLog(scratch.path()); }

  std::vector<std::string> errors() { return rendererLogErrors(scratch.path()); }

  ScratchFolder scratch;
};

TEST_F(FontFacesTest, MissingMainFaceFallsBackWithoutLoadError) {
  const std::string sans = bundleFont("DejaVuSans.ttf");
  // A missing first file still gets its own entry, so libraries and faces both have two entries
  // and faces[0] is null.
  AbstractFont font({scratch / "missing.ttf", sans}, 7, 12.0f, true);
  ASSERT_EQ(font.libraries.size(), 2u);
  ASSERT_EQ(font.faces.size(), 2u);
  EXPECT_EQ(font.faces[0], nullptr);
  EXPECT_NE(font.faces[1], nullptr);
  // Because the fallback face loaded, only the face-creation error is logged and no "Error loading
  // fonts" line appears. loadGlyph then reports face index 1.
  EXPECT_EQ(font.loadFonts({}), 0);
  const auto lines = errors();
  EXPECT_EQ(countContaining(lines, "AbstractFont: error creating font face"), 1);
  EXPECT_EQ(countContaining(lines, "Error loading fonts"), 0);
  AbstractFont::GlyphSlot slot = nullptr;
  EXPECT_EQ(font.loadGlyph('A', 0, slot), 1);
  EXPECT_NE(slot, nullptr);
}

TEST_F(FontFacesTest, MissingLastFileNamesTheFirstInTheError) {
  const std::string sans = bundleFont("DejaVuSans.ttf");
  // With the last file missing, the "Error loading fonts" line names the first file in the list,
  // and the font still has a face.
  AbstractFont font({sans, scratch / "missing.ttf"}, 7, 12.0f, true);
  EXPECT_EQ(countContaining(errors(), "Error loading fonts " + sans), 1);
  EXPECT_TRUE(font.hasFace());
}

TEST_F(FontFacesTest, EachCodePointComesFromTheFirstFaceThatMapsIt) {
  AbstractFont font({bundleFont("DejaVuSans-Oblique.ttf"), bundleFont("DejaVuSans.ttf")}, 1, 12.0f,
                    false);
  struct Case {
    uint32_t codePoint;
    int32_t face;
  };
  // Code points up to 0x05D0 come from the oblique face (0), 0x0627 and 0x2D30 only from the
  // regular one (1), and 0x4E00 and 0x0E01 from neither (-1, with a null slot).
  const std::vector<Case> cases = {{'A', 0},    {0x03A9, 0}, {0x0416, 0},  {0x05D0, 0},
                                   {0x0627, 1}, {0x2D30, 1}, {0x4E00, -1}, {0x0E01, -1}};
  for (const Case& entry : cases) {
    AbstractFont::GlyphSlot slot = nullptr;
    EXPECT_EQ(font.loadGlyph(entry.codePoint, FT_LOAD_DEFAULT, slot), entry.face)
        << std::hex << entry.codePoint;
    EXPECT_EQ(slot == nullptr, entry.face < 0);
  }
}

TEST_F(FontFacesTest, BadFontFilesLeaveEmptyEntries) {
  // A real font is read here so that its first 100 bytes can be written out as a truncated file.
  const std::string sans = readWholeFile(bundleFont("DejaVuSans.ttf"));
  ASSERT_GT(sans.size(), 100u);
  auto write = [this](const std::string& name, const std::string& bytes) {
    std::ofstream(scratch / name, std::ios::binary) << bytes;
    return scratch / name;
  };
  // A directory with a font name is the fifth bad input, alongside the missing, empty, truncated
  // and text files.
  std::filesystem::create_directory(scratch / "folder.ttf");
  const std::vector<std::string> files = {
      scratch / "missing.ttf", write("empty.ttf", ""), write("cut.ttf", sans.substr(0, 100)),
      write("text.ttf", "not a font at all\n"), scratch / "folder.ttf"};
  for (const std::string& file : files) {
    AbstractFont font({file}, 3, 12.0f, true);
    ASSERT_EQ(font.faces.size(), 1u);
    EXPECT_EQ(font.faces[0], nullptr) << file;
    EXPECT_FALSE(font.hasFace());
    AbstractFont::GlyphSlot slot = nullptr;
    EXPECT_EQ(font.loadGlyph('A', 0, slot), -1);
  }
  const auto lines = errors();
  // Each of the five files logs one "Error loading fonts" line and one face error. Which of the
  // two face messages appears can differ per file, so only their sum is checked.
  EXPECT_EQ(countContaining(lines, "Error loading fonts"), 5);
  EXPECT_EQ(countContaining(lines, "AbstractFont: error creating font face") +
                countContaining(lines, "AbstractFont: font format is unsupported"),
            5);
}

}  // namespace
