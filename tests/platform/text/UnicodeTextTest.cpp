/*
 * Checks the Unicode text helpers: full lowercasing, and UTF-8 validation that rejects each kind
 * of ill-formed sequence. It also covers turning invalid bytes into replacement characters, case-
 * and diacritic-insensitive search, and recognition of line-break characters and their byte length
 * within a string.
 */
#include <gtest/gtest.h>

#include "platform/text/LineBreaks.h"
#include "platform/text/UnicodeText.h"

using namespace platform;

TEST(UnicodeText, LowercaseIsFullUnicode) {
  EXPECT_EQ(lowercase("Den Haag"), "den haag");
  EXPECT_EQ(lowercase("Z\xC3\xBCRICH"), "z\xC3\xBCrich");                        // ZüRICH
  EXPECT_EQ(lowercase("\xCE\x98\xCE\x95\xCE\xA3"), "\xCE\xB8\xCE\xB5\xCF\x82");  // ΘΕΣ → θες
  EXPECT_EQ(lowercase("A\tB"), "a\tb");
}

TEST(UnicodeText, ValidUtf8IsToldFromEveryIllFormedSequence) {
  EXPECT_TRUE(isValidUtf8(""));
  EXPECT_TRUE(isValidUtf8("Monaco \xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba."));
  for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                          "a\x80"
                          "b"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

TEST(UnicodeText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(lowercase("A\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(foldForSearch("\xC3"), "\xEF\xBF\xBD");
  // Each invalid byte becomes its own replacement, so two bad bytes yield two, and the valid
  // sequence after them is kept.
  EXPECT_EQ(withValidUtf8("Rue \xFF\xC3 d\xC3\xA9"), "Rue \xEF\xBF\xBD\xEF\xBF\xBD d\xC3\xA9");
  EXPECT_EQ(withValidUtf8("Monaco \xe2\x82\xac"), "Monaco \xe2\x82\xac");
}

TEST(UnicodeText, ContainsIgnoresCaseAndDiacritics) {
  struct Case {
    const char* text;
    const char* needle;
    bool found;
  } cases[] = {
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e",
       "CREME BRULEE", true},
      {"price #FREE#", "#free#", true},
      {"Stra\xC3\x9F"
       "e",
       "STRASSE", true},  // full case folding
      {"abc", "", false},
      {"", "", false},
      {"abc", "abcd", false},
      {"#noprice#", "#NoPrice#", true},
  };
  // An empty needle never matches, not even in empty text.
  for (const auto& c : cases) {
    EXPECT_EQ(containsIgnoringCaseAndDiacritics(c.text, c.needle), c.found)
        << c.text << " / " << c.needle;
  }
}

TEST(LineBreaks, RecognisesTheWholeSet) {
  for (char32_t c : {U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029'}) {
    EXPECT_TRUE(isLineBreak(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U' ', U'\t', U'a', U'\u00A0', U'\u2027'}) {
    EXPECT_FALSE(isLineBreak(c)) << static_cast<unsigned>(c);
  }
  // The result is the byte length of the break starting at the given offset. A truncated sequence
  // or an offset past the end gives 0, and CR LF counts only as its single CR byte.
  EXPECT_EQ(lineBreakLengthAt("a\xE2\x80\xA8"
                              "b",
                              1),
            3u);
  EXPECT_EQ(lineBreakLengthAt("a\xC2\x85", 1), 2u);
  EXPECT_EQ(lineBreakLengthAt("\xE2\x80", 0), 0u);
  EXPECT_EQ(lineBreakLengthAt("\r\n", 0), 1u);
  EXPECT_EQ(lineBreakLengthAt("x", 5), 0u);
}
