#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An instant, to the second: every date form this application reads or writes
// stops at seconds.
using Date = std::chrono::sys_seconds;

// Formats and parses dates with a Unicode date pattern. Parsing is strict: the
// fields must match the pattern exactly, hold real calendar values and take up
// the whole text; anything else answers none. Safe to share between threads.
class DateFormatter {
 public:
  // `timeZone` is a zone id such as "GMT"; empty means the device's zone (ICU's
  // default, from TZ). The locale is a locale id such as "en_US".
  DateFormatter(std::string_view pattern, std::string_view locale, std::string_view timeZone = {});
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  // The locale's long date style without time ("April 13, 2015" in "en_US", "13. April
  // 2015" in "de_DE").
  static std::unique_ptr<DateFormatter> longDate(std::string_view locale,
                                                 std::string_view timeZone = {});

  std::unique_ptr<DateFormatter> copy() const;
  void setPattern(std::string_view pattern);

  std::string format(Date date) const;
  std::optional<Date> parse(std::string_view text) const;

 private:
  struct Impl;
  explicit DateFormatter(std::unique_ptr<Impl> impl);

  mutable std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
};

// The platform's default description of a date: "yyyy-MM-dd HH:mm:ss +0000" in UTC.
std::string describe(Date date);

// The current time, to the second.
Date now();

}  // namespace platform
