/*
 * Checks the two static Transliterator conversions. toLatin folds accented Latin letters to plain
 * ASCII and leaves other scripts, such as Cyrillic, unchanged. transliterate spells Latin text in
 * Cyrillic. Both are also run on multibyte characters cut short at the end of the text.
 */
#include "shared/vxcc/base/text/Transliterator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TransliteratorTest, ToLatinFoldsAccentedLetters) {
  const struct {
    const char* text;
    const char* latin;
  } cases[] = {
      {"Łódź", "Lodz"},   {"Ærø", "AEro"},    {"Straße", "Strasse"}, {"Şiţă", "Sita"},
      {"Ģirts", "Girts"}, {"plain", "plain"}, {"Москва", "Москва"},  {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Transliterator::toLatin(c.text), c.latin) << c.text;
  }
  // Pins the folding table at 131 entries, so any entry added or dropped shows up here.
  EXPECT_EQ(TransliterationTable::instance().latinFolding().size(), 131u);
}

TEST(TransliteratorTest, TransliterateSpellsInCyrillic) {
  const struct {
    const char* text;
    const char* cyrillic;
  } cases[] = {
      {"Zhukov", "Жуков"}, {"Khabarovsk", "Хабаровск"},
      {"yoga", "ёга"},     {"Chekhov", "Чехов"},
      {"KH", "KH"},        {"Shch", "Шч"},
      {"Łódź", "Лодз"},    {"x1", "кс1"},
  };
  // "KH" stays as it is, while "Shch" becomes "Шч", read as "Sh" then "ch". The 'x' in "x1"
  // becomes two letters, and the digit is kept.
  for (const auto& c : cases) {
    EXPECT_EQ(Transliterator::transliterate(c.text), c.cyrillic) << c.text;
  }
}

TEST(TransliteratorTest, CutCharactersAreKeptAsSingleBytes) {
  // A lead byte whose character runs past the end is copied byte by byte.
  EXPECT_EQ(Transliterator::toLatin(std::string("a\xC5")), std::string("a\xC5"));
  EXPECT_EQ(Transliterator::toLatin(std::string("\xF0\x9F")), std::string("\xF0\x9F"));
  EXPECT_EQ(Transliterator::transliterate(std::string("\xE2")), std::string("\xE2"));
  const std::string big(10240, 'z');
  // Each 'z' becomes one Cyrillic letter, which takes two bytes in UTF-8, so 10240 bytes become
  // 20480.
  EXPECT_EQ(Transliterator::transliterate(big).size(), 2 * big.size());
}

}  // namespace
