/*
 * Checks that date formatters parse strictly against their whole pattern in a named or device
 * zone. A copy can change its pattern without touching the original, and describe prints UTC with
 * its offset.
 */
#include <gtest/gtest.h>

#include "platform/dates/DateFormatter.h"

using namespace platform;

namespace {
// Builds a date the given number of seconds after the epoch.
Date at(std::int64_t seconds) {
  return Date(std::chrono::seconds(seconds));
}
}  // namespace

TEST(DateFormatter, ParsingIsStrictAndTakesTheWholeText) {
  const DateFormatter rfc1123("EEE, dd MMM yyyy HH:mm:ss z", "en_US", "GMT");
  const DateFormatter asctime("EEE MMM d HH:mm:ss yyyy", "en_US", "GMT");
  const DateFormatter iso("yyyy-MM-dd'T'HH:mm:ss'Z'", "en_US", "UTC");
  const DateFormatter light("yyyy-MM-dd HH:mm:ss", "en_US", "UTC");
  // A missing seconds value means the text must be refused. An RFC 850 style date, trailing text,
  // a missing literal T, 30 February, hour 25 and empty text all fail.
  struct Case {
    const DateFormatter* formatter;
    const char* text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {&rfc1123, "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {&rfc1123, "Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {&rfc1123, "Sun, 06 Nov 1994 08:49:37 GMT x", std::nullopt},
      {&asctime, "Sun Nov 6 08:49:37 1994", 784111777},
      {&asctime, "Sun Nov  6 08:49:37 1994", 784111777},
      {&iso, "2015-04-13T08:30:00Z", 1428913800},
      {&iso, "2015-04-13 08:30:00", std::nullopt},
      {&light, "2015-04-13 08:30:00", 1428913800},
      {&light, "2015-02-30 08:30:00", std::nullopt},
      {&light, "2015-04-13 25:30:00", std::nullopt},
      {&light, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = c.formatter->parse(c.text);
    if (c.seconds) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->time_since_epoch().count(), *c.seconds) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
}

TEST(DateFormatter, DeviceZoneIsTheDefault) {
  const DateFormatter light("yyyy-MM-dd HH:mm:ss", "en_US");
  const auto parsed = light.parse("2015-04-13 08:30:00");
  ASSERT_TRUE(parsed);
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && std::string(tz) == "Asia/Kolkata") {
    // Kolkata is five and a half hours ahead, so 1428913800 minus 19800 seconds gives 1428894000.
    // In other zones only a successful parse is checked.
    EXPECT_EQ(parsed->time_since_epoch().count(), 1428894000);
  } else if (tz != nullptr && std::string(tz) == "UTC") {
    EXPECT_EQ(parsed->time_since_epoch().count(), 1428913800);
  }
}

TEST(DateFormatter, CopyWithAnotherPatternLeavesTheOriginal) {
  const DateFormatter rfc1123("EEE, dd MMM yyyy HH:mm:ss z", "en_US", "GMT");
  auto copy = rfc1123.copy();
  copy->setPattern("EEE, dd MMM yyyy HH:mm:ss 'GMT'");
  EXPECT_EQ(copy->format(at(784111777)), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_TRUE(rfc1123.parse("Sun, 06 Nov 1994 08:49:37 GMT"));
  // Only the first 25 characters are compared, leaving out the zone text the z field prints.
  EXPECT_EQ(rfc1123.format(at(0)).substr(0, 25), "Thu, 01 Jan 1970 00:00:00");
}

TEST(DateFormatter, DescribeIsUtcWithTheOffset) {
  EXPECT_EQ(describe(at(1428913800)), "2015-04-13 08:30:00 +0000");
  EXPECT_EQ(describe(at(0)), "1970-01-01 00:00:00 +0000");
}
