/*
 * Tests parseLeadingInteger. Spaces and tabs are skipped, then one optional sign and digits up to
 * the first other character are read. A newline first, or a blank after the sign, gives 0. Values
 * beyond int32 clamp to its maximum or minimum, and an embedded NUL ends the number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/text/DecimalNumber.h"

namespace {

TEST(ParseLeadingInteger, ReadsBlanksSignAndDigits) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::vector<std::pair<std::string, std::int32_t>> cases{
      {"", 0},
      {"abc", 0},
      {" \t-7 ", -7},
      {"+3", 3},
      {"12x4", 12},
      {"- 5", 0},
      {"\n5", 0},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {std::string(30, '9'), kMax},
      {"-" + std::string(30, '9'), kMin},
      {std::string("7") + '\0' + "8", 7},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseLeadingInteger(text), expected) << text;
  }
}

}  // namespace
