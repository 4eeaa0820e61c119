/*
 * Tests the HTTP and service date parsers and writers, and the text helpers: semicolon CSV rows,
 * profile URLs, loose text matching and version comparison. Date results are compared as whole
 * seconds since the epoch. One parse depends on the process time zone, read from TZ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/core/HttpDates.h"
#include "app/core/TextUtilities.h"

namespace {

// Turns a parsed date into seconds since the epoch, with -1 meaning no date so failures show up as
// a plain number.
std::int64_t seconds(const std::optional<platform::Date>& date) {
  return date ? date->time_since_epoch().count() : -1;
}

// True only when TZ is set to exactly this zone name. An unset TZ matches no zone.
bool runsUnder(const char* zone) {
  const char* tz = std::getenv("TZ");
  return tz != nullptr && std::string(tz) == zone;
}

}  // namespace

// Checks four texts for the same instant, 784111777 seconds after the epoch. They are the RFC 1123
// form, the weekday-and-two-digit-year form, and the asctime form with a single or a doubled space
// before the day. Trailing text makes each form fail.
TEST(HttpDates, AllThreeFormsOfOneInstant) {
  for (const std::string text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                                 "Sun Nov 6 08:49:37 1994", "Sun Nov  6 08:49:37 1994"}) {
    EXPECT_EQ(seconds(dateFromRFC1123(text)), 784111777) << text;
    EXPECT_FALSE(dateFromRFC1123(text + " x")) << text;
  }
  // Covers an empty string, a date without a time, a word, and day 32, all rejected.
  for (const char* bad : {"", "Sun, 06 Nov 1994", "yesterday", "Sun, 32 Nov 1994 08:49:37 GMT"}) {
    EXPECT_FALSE(dateFromRFC1123(bad)) << bad;
  }
}

TEST(HttpDates, WritingIsFixedWhateverTheDevice) {
  EXPECT_EQ(rfc1123String(platform::Date(std::chrono::seconds(784111777))),
            "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(rfc1123StringFromTimestamp(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  // Checks that using the shared formatter leaves its pattern in place for later callers.
  EXPECT_TRUE(sharedRFC1123DateFormatter().parse("Sun, 06 Nov 1994 08:49:37 GMT"))
      << "the shared formatter keeps its pattern";
}

// A trailing Z means UTC. Without a zone the text is read in the device zone, so under
// Asia/Kolkata, which is 5h30 ahead, the instant is 19800 s earlier: 1428913800 - 19800 =
// 1428894000. Under any other TZ the value is not checked.
TEST(HttpDates, ServiceDatesInUtcAndInTheDeviceZone) {
  EXPECT_EQ(seconds(dateFromISO8601("2015-04-13T08:30:00Z")), 1428913800);
  const auto light = seconds(dateFromISO8601("2015-04-13 08:30:00"));
  if (runsUnder("UTC")) {
    EXPECT_EQ(light, 1428913800);
  } else if (runsUnder("Asia/Kolkata")) {
    EXPECT_EQ(light, 1428894000);
  }
  // A calendar date that does not exist is rejected, not rolled over into March.
  EXPECT_FALSE(dateFromISO8601("2015-02-30 08:30:00"));
  EXPECT_FALSE(dateFromISO8601("2015-04-13T08:30:00Z trailing"));
}

// Fields are split on semicolons, and quotes allow semicolons, newlines and doubled quotes inside
// a field. Blank lines and a trailing semicolon add nothing. A space after a separator is dropped,
// while a space before one is kept. CRLF and the escaped byte sequence both end a row, and an
// unterminated quote runs to the end of the text.
TEST(TextUtilities, CsvRows) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    std::string text;
    Rows rows;
  } cases[] = {
      {"a;b;c\nx", {{"a", "b", "c"}, {"x"}}},
      {"a;\"b;c\"", {{"a", "b;c"}}},
      {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"\"two\nlines\";z", {{"two\nlines", "z"}}},
      {"a; b;", {{"a", "b"}}},
      {"a;;b", {{"a", "", "b"}}},
      {"\n\n\n", {}},
      {"a ;b", {{"a ", "b"}}},
      {";a", {{"", "a"}}},
      {"a\r\n\r\nb", {{"a"}, {"b"}}},
      {"a\xE2\x80\xA8"
       "b",
       {{"a"}, {"b"}}},
      {"a;\"unterminated;x\ny", {{"a", "unterminated;x\ny"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csvRows(c.text), c.rows) << c.text;
  }
}

// The profile URL lowercases the name and drops the space and the escaped bytes, and a lone
// invalid byte leaves the name empty. contains matches the escaped letters against plain capitals,
// while an empty needle never matches. The version cases give true exactly when the first version
// is numerically higher component by component: "2.10" beats "2.9", a missing component counts
// lower, equal is false, and non-numeric text is false.
TEST(TextUtilities, ProfileContainsAndVersions) {
  EXPECT_EQ(makeProfileUrl("Anna Mar\xC3\xAD"
                           "a"),
            "profile://annamara.html");
  EXPECT_EQ(makeProfileUrl("\xFF"), "profile://.html");
  EXPECT_TRUE(
      contains("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
               "e",
               "CREME BRULEE"));
  EXPECT_FALSE(contains("Cr\xC3\xA8me", ""));
  struct Case {
    const char* version;
    const char* other;
    bool older;
  } cases[] = {{"2.1", "1.9", true},      {"1.9", "2.1", false}, {"2.10", "2.9", true},
               {"2.1", "2.1", false},     {"2", "1.9", true},    {"2.1", "2", true},
               {"2.1.5", "2.1.9", false}, {"x.y", "0.0", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(versionNumberOlderThan(c.version, c.other), c.older) << c.version << " " << c.other;
  }
}
