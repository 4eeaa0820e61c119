/*
 * Tests formatPlistDate and parsePlistDate, which convert between PlistDate and UTC text of the
 * form YYYY-MM-DDTHH:MM:SSZ, limited to years 0001 through 9999.
 */
#include <gtest/gtest.h>

#include "platform/plist/PlistDate.h"
#include "tests/platform/plist/SampleValues.h"

namespace platform {
namespace {

using testing::utcDate;

TEST(PlistDate, FormatsAndParsesUtcSeconds) {
  // Covers the epoch, a leap day, a date before 1970 and both ends of the four-digit range, each
  // checked in both directions.
  const std::pair<PlistDate, const char*> dates[] = {
      {utcDate(1970, 1, 1), "1970-01-01T00:00:00Z"},
      {utcDate(2026, 12, 13, 8, 20, 5), "2026-12-13T08:20:05Z"},
      {utcDate(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z"},
      {utcDate(1969, 7, 20, 20, 17, 40), "1969-07-20T20:17:40Z"},
      {utcDate(1, 1, 1), "0001-01-01T00:00:00Z"},
      {utcDate(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
  };
  for (const auto& [date, text] : dates) {
    EXPECT_EQ(formatPlistDate(date), text);
    EXPECT_EQ(parsePlistDate(text), date) << text;
  }
}

TEST(PlistDate, DatesOutsideFourDigitYearsHaveNoText) {
  // No text for year 0, for year 10000, or for the type's extreme values.
  EXPECT_FALSE(formatPlistDate(utcDate(0, 12, 31, 23, 59, 59)));
  EXPECT_FALSE(formatPlistDate(utcDate(10000, 1, 1)));
  EXPECT_FALSE(formatPlistDate(PlistDate::max()));
  EXPECT_FALSE(formatPlistDate(PlistDate::min()));
}

TEST(PlistDate, MalformedTextIsRefused) {
  // Refused: text without the time or the Z, other separators, lowercase z, fractions,
  // out-of-range fields, days past a month's end, year 0000, signs, short fields, trailing space
  // and non-digits.
  for (const char* text :
       {"", "2026-12-13", "2026-12-13T08:20:05", "2026-12-13 08:20:05Z", "2026-12-13T08:20:05z",
        "2026-12-13T08:20:05.5Z", "2026-13-01T00:00:00Z", "2026-00-01T00:00:00Z",
        "2026-02-29T00:00:00Z", "2026-04-31T00:00:00Z", "2026-01-01T24:00:00Z",
        "2026-01-01T00:60:00Z", "2026-01-01T00:00:60Z", "0000-01-01T00:00:00Z",
        "+026-01-01T00:00:00Z", "2026-1-01T00:00:00Z ", "20x6-01-01T00:00:00Z"}) {
    EXPECT_FALSE(parsePlistDate(text)) << text;
  }
}

}  // namespace
}  // namespace platform
