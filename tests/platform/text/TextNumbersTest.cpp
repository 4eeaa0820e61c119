/*
 * Table-driven checks of the text-to-number parsers. Integers take the longest signed digit run
 * after leading whitespace and saturate at the int64 limits. Doubles accept only decimal notation
 * with an optional exponent. Hex scanning allows an optional 0x or 0X prefix and stops at the
 * first non-hex character.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/text/TextNumbers.h"

using namespace platform;

TEST(TextNumbers, IntegerValueTakesTheLongestPrefix) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {{"42", 42},
               {"  -7x", -7},
               {"+3.9", 3},
               {"", 0},
               {"abc", 0},
               {"- 5", 0},
               {"10", 10},
               {"\t9", 9},
               {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
               {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()}};
  for (const auto& c : cases) {
    EXPECT_EQ(integerValue(c.text), c.value) << c.text;
  }
}

// Special names and hex forms read as 0, and a bare exponent marker is ignored, so "1e" reads as
// 1.
TEST(TextNumbers, DoubleValueIsDecimalOnly) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"43.7384", 43.7384}, {" 7.42abc", 7.42},
               {"-0.5", -0.5},       {".5", 0.5},
               {"1e3", 1000},        {"1e", 1},
               {"nan", 0},           {"inf", 0},
               {"0x1A", 0},          {"", 0},
               {"abc", 0},           {"+2", 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(doubleValue(c.text), c.value) << c.text;
  }
  // An exponent beyond the double range overflows to infinity, while one far below it underflows
  // to zero.
  EXPECT_TRUE(std::isinf(doubleValue("1e999")));
  EXPECT_EQ(doubleValue("1e-999"), 0);
}

TEST(TextNumbers, ScanHexIntStopsAtTheFirstNonHexCharacter) {
  struct Case {
    const char* text;
    std::uint32_t value;
  } cases[] = {{"FF8000", 0xFF8000},
               {"0x00FF00", 0x00FF00},
               {"zz", 0},
               {"0X1f", 0x1f},
               {"12zz", 0x12},
               {"", 0},
               {"0x", 0},
               {"ffffffffff", 0xffffffff}};
  for (const auto& c : cases) {
    EXPECT_EQ(scanHexInt(c.text), c.value) << c.text;
  }
}
