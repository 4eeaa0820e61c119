/*
 * Wraps one ICU SimpleDateFormat behind a mutex. Each formatter is built from a pattern, a locale
 * and an optional zone, and format and parse turn whole seconds into ICU's millisecond UDate and
 * back. Parsing is non-lenient and must consume the whole text. longDate takes the locale's
 * long-style pattern and builds an ordinary formatter from it; copy clones the ICU object, so the
 * copy has its own lock.
 */
#include "platform/dates/DateFormatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

namespace platform {

struct DateFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

constexpr double kMillisecondsPerSecond = 1000.0;

}  // namespace

DateFormatter::DateFormatter(std::string_view pattern, std::string_view locale,
                             std::string_view timeZone)
    : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(std::string(locale).c_str());
  impl_->format = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), icuLocale, status);
  if (U_FAILURE(status)) {
    // A pattern ICU refuses formats and parses nothing, rather than ending the program.
    status = U_ZERO_ERROR;
    impl_->format =
        std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), icuLocale, status);
  }
  // Non-lenient mode makes ICU refuse out-of-range fields such as 31 April instead of rolling them
  // into May.
  impl_->format->setLenient(false);
  if (!timeZone.empty()) {
    // adoptTimeZone takes ownership of the created zone; with no zone given, ICU's default zone
    // stays in force.
    impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(fromUtf8(timeZone)));
  }
}

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<DateFormatter> DateFormatter::longDate(std::string_view locale,
                                                       std::string_view timeZone) {
  const icu::Locale icuLocale(std::string(locale).c_str());
  std::unique_ptr<icu::DateFormat> style(
      icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icuLocale));
  // Only a SimpleDateFormat exposes its pattern; otherwise the pattern stays empty and the
  // formatter built from it produces empty text.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(style.get());
  icu::UnicodeString pattern;
  if (simple != nullptr) {
    simple->toPattern(pattern);
  }
  std::string utf8;
  pattern.toUTF8String(utf8);
  return std::make_unique<DateFormatter>(utf8, locale, timeZone);
}

DateFormatter::~DateFormatter() = default;

std::unique_ptr<DateFormatter> DateFormatter::copy() const {
  std::lock_guard guard(mutex_);
  auto impl = std::make_unique<Impl>();
  impl->format.reset(impl_->format->clone());
  return std::unique_ptr<DateFormatter>(new DateFormatter(std::move(impl)));
}

void DateFormatter::setPattern(std::string_view pattern) {
  std::lock_guard guard(mutex_);
  impl_->format->applyPattern(fromUtf8(pattern));
}

std::string DateFormatter::format(Date date) const {
  icu::UnicodeString text;
  {
    std::lock_guard guard(mutex_);
    // UDate counts milliseconds: a Date 90 seconds after the epoch becomes 90000.0.
    impl_->format->format(
        static_cast<UDate>(date.time_since_epoch().count()) * kMillisecondsPerSecond, text);
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Date> DateFormatter::parse(std::string_view text) const {
  const icu::UnicodeString input = fromUtf8(text);
  icu::ParsePosition position(0);
  UDate parsed = 0;
  {
    std::lock_guard guard(mutex_);
    parsed = impl_->format->parse(input, position);
  }
  // A negative error index means ICU found no error; the index must also reach the end, so
  // "2015-04-13x" against "yyyy-MM-dd" is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
    return std::nullopt;
  }
  // Flooring keeps instants before the epoch on the earlier second: -1500 ms becomes -2 s, not -1
  // s.
  return Date(
      std::chrono::seconds(static_cast<std::int64_t>(std::floor(parsed / kMillisecondsPerSecond))));
}

std::string describe(Date date) {
  // Built once, on the first call, with a fixed POSIX locale and UTC, so the output does not
  // follow the device's settings.
  static const DateFormatter description("yyyy-MM-dd HH:mm:ss '+0000'", "en_US_POSIX", "UTC");
  return description.format(date);
}

Date now() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace platform
