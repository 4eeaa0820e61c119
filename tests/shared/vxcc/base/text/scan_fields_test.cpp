/*
 * Checks scanFields, which matches text against a scanf-like format and stores each %d, %f or %s
 * conversion through the pointer at the same position. It returns how many pointers it filled.
 * Pointers after the first mismatch keep their earlier values, and the -1 and -42 seeds make that
 * visible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/ScanFields.h"

namespace {

struct IntegerCase {
  std::string text;
  int filled;
  int64_t first;
  int64_t second;
};

TEST(ScanFields, ReadsIntegersAsTheFormatPlacesThem) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // "Tile12 seg7" shows that a format space also matches no space. Out-of-range integers clamp to
  // the int64 limits. In "segment" the leftover "ment" fails the second %d. A NUL byte ends the
  // text after "5".
  const std::vector<IntegerCase> cases{
      {"Tile 12 seg 7", 2, 12, 7},
      {"Tile   -3 seg +4\r", 2, -3, 4},
      {"Tile12 seg7", 2, 12, 7},
      {"Tile 4294967296 seg 1", 2, 4294967296, 1},
      {"Tile 99999999999999999999999 seg -99999999999999999999999", 2, kMax, kMin},
      {"Tile 5 segment 1", 1, 5, -1},
      {"Tile x seg 1", 0, -1, -1},
      {"Tile 5", 1, 5, -1},
      {std::string("Tile 5\0 seg 1", 13), 1, 5, -1},
      {"", 0, -1, -1},
  };
  for (const IntegerCase& c : cases) {
    int64_t first = -1;
    int64_t second = -1;
    EXPECT_EQ(scanFields(c.text, "Tile %d seg %d", {&first, &second}), c.filled) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
}

TEST(ScanFields, ReadsDecimalsLikeAScanFormat) {
  // Decimal overflow gives a signed HUGE_VAL, and underflow gives 0.
  const std::vector<std::pair<std::string, double>> cases{
      {"0.250980", 0.250980}, {"+2.5", 2.5},         {"-1e3", -1000.0}, {"7", 7.0},
      {"1e999", HUGE_VAL},    {"-1e999", -HUGE_VAL}, {"1e-999", 0.0},
  };
  for (const auto& [text, expected] : cases) {
    double value = -42.0;
    EXPECT_EQ(scanFields(text, "%f", {&value}), 1) << text;
    EXPECT_EQ(value, expected) << text;
  }
  double value = -42.0;
  // A failed conversion counts 0 and leaves the value untouched.
  EXPECT_EQ(scanFields("x", "%f", {&value}), 0);
  EXPECT_EQ(value, -42.0);
  // "nan" counts as a decimal.
  EXPECT_EQ(scanFields("nan", "%f", {&value}), 1);
  EXPECT_TRUE(std::isnan(value));
}

TEST(ScanFields, ReadsWordsUpToWhiteSpaceWithinTheirBound) {
  std::string name;
  std::string text;
  int64_t number = 0;
  EXPECT_EQ(scanFields("roadName: Harbour description: Works type: 3",
                       "roadName: %s description: %s type: %d", {&name, &text, &number}),
            3);
  EXPECT_EQ(name, "Harbour");
  EXPECT_EQ(text, "Works");
  EXPECT_EQ(number, 3);

  // A run longer than the bound gives the bound; the rest must match what follows.
  const std::string longRun(1 << 20, 'a');
  // With 1 << 20 letters, the name holds exactly kMaxScanWordBytes bytes. The call still reports
  // one field, even though the leftover letters cannot match " end".
  EXPECT_EQ(scanFields("n: " + longRun + " end", "n: %s end", {&name}), 1);
  EXPECT_EQ(name.size(), kMaxScanWordBytes);
  // Here the leftover letters stop the %d, so the number is not filled.
  EXPECT_EQ(scanFields("n: " + longRun + " 7", "n: %s %d", {&name, &number}), 1);

  // A field of another type than the conversion stops the scan.
  EXPECT_EQ(scanFields("5", "%s", {&number}), 0);
  // A format with two %d but only one pointer fills one.
  EXPECT_EQ(scanFields("5", "%d %d", {&number}), 1);
}

}  // namespace
