/*
 * Converts PlistDate time points to and from the fixed XML date text, limited to years 0001 to
 * 9999. Range checks compare whole time points with kEarliest and kLatest before any calendar
 * conversion. Parsing checks the length and separators first, so readDigits only reads positions
 * that exist.
 */
#include "platform/plist/PlistDate.h"

#include <cstdio>

namespace platform {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr std::chrono::year kFirstYear{1};
constexpr std::chrono::year kLastYear{9999};
// Compared as time points so that far-off dates never reach calendar arithmetic.
constexpr PlistDate kEarliest{std::chrono::sys_days{kFirstYear / 1 / 1}};
constexpr PlistDate kLatest{std::chrono::sys_days{kLastYear / 12 / 31} + hours{23} + minutes{59} +
                            seconds{59}};

// Reads `count` decimal digits at `pos`; nullopt on anything else.
std::optional<int> readDigits(std::string_view text, std::size_t pos, std::size_t count) {
  // Callers must keep pos + count within the text; parsePlistDate ensures this by checking that
  // the length is 20 first.
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool isPlistDateInRange(PlistDate date) {
  return date >= kEarliest && date <= kLatest;
}

std::optional<std::string> formatPlistDate(PlistDate date) {
  if (!isPlistDateInRange(date)) {
    return std::nullopt;
  }
  // floor, unlike a cast, rounds toward the earlier day, so times before 1970 still get a time of
  // day from 0 to 86399 seconds. For example, one second before the epoch gives the previous
  // midnight plus 86399, printed as 23:59:59.
  const auto midnight = std::chrono::floor<days>(date);
  const std::chrono::year_month_day day{midnight};
  const std::chrono::hh_mm_ss time{date - midnight};
  char text[32];
  // %04d pads year 1 to "0001"; the range check above keeps every year to four digits.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return std::string(text);
}

std::optional<PlistDate> parsePlistDate(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto year = readDigits(text, 0, 4);
  const auto month = readDigits(text, 5, 2);
  const auto dayOfMonth = readDigits(text, 8, 2);
  const auto hour = readDigits(text, 11, 2);
  const auto minute = readDigits(text, 14, 2);
  const auto second = readDigits(text, 17, 2);
  if (!year || !month || !dayOfMonth || !hour || !minute || !second) {
    return std::nullopt;
  }
  const std::chrono::year_month_day day{std::chrono::year{*year},
                                        std::chrono::month{static_cast<unsigned>(*month)},
                                        std::chrono::day{static_cast<unsigned>(*dayOfMonth)}};
  // ok() refuses impossible days such as February 30, and February 29 outside leap years. Four
  // digits already cap the year at 9999, so only year 0 needs the extra test. A leap second of 60
  // is refused.
  if (!day.ok() || day.year() < kFirstYear || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  return std::chrono::sys_days{day} + hours{*hour} + minutes{*minute} + seconds{*second};
}

}  // namespace platform
