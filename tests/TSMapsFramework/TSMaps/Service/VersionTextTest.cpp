/*
 * Checks that versionNumberOfText accepts only plain decimal text within the 32-bit unsigned range
 * and gives 0 for anything else. It also checks that isNewerVersion compares the parsed numbers
 * rather than the strings, and that versionText prints its argument as unsigned.
 */
#include "TSMapsFramework/TSMaps/Service/TSVersionText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VersionTextTest, OnlyDecimalTextsInTheUnsignedRangeNameAVersion) {
  // One case is 8 characters long with a NUL in the middle, so a parser that stops at the first
  // NUL would accept it.
  for (const std::string& text :
       {std::string(""), std::string("abc"), std::string(" 20150413"), std::string("20150413x"),
        std::string("-1"), std::string("4294967296"), std::string("+5"),
        std::string("2015\0"
                    "413",
                    8),
        std::string("99999999999999999999")}) {
    EXPECT_EQ(versionNumberOfText(text), 0u) << text;
  }
  EXPECT_EQ(versionNumberOfText("020150413"), 20150413u);
  EXPECT_EQ(versionNumberOfText("4294967295"), 4294967295u);
  EXPECT_EQ(versionNumberOfText("0"), 0u);
}

TEST(VersionTextTest, VersionsCompareAsNumbersAndPrintUnsigned) {
  // Compared as strings, "9" would sort after "10".
  EXPECT_TRUE(isNewerVersion("10", "9"));
  EXPECT_FALSE(isNewerVersion("9", "10"));
  EXPECT_TRUE(isNewerVersion("20160101", "20150413"));
  EXPECT_FALSE(isNewerVersion("20150413", "20150413"));
  EXPECT_EQ(versionText(20150413), "20150413");
  // -1 converts to the largest unsigned value.
  EXPECT_EQ(versionText(-1), "4294967295");
}

}  // namespace
