/*
 * Parses and writes HTTP and service dates through shared formatters, each built once on first use
 * in a function-local static, which the language initializes exactly once even when first calls
 * race. Parsing tries the known forms in a fixed order and returns the first date that parses.
 * Writing RFC 1123 text goes through a private copy of the RFC 1123 formatter whose pattern puts
 * the zone in as literal text.
 */
#include "app/core/HttpDates.h"

#include <algorithm>
#include <limits>

using platform::Date;
using platform::DateFormatter;

const DateFormatter& sharedRFC1123DateFormatter() {
  static const DateFormatter formatter("EEE, dd MMM yyyy HH:mm:ss z", "en_US", "GMT");
  return formatter;
}

const DateFormatter& sharedRFC850DateFormatter() {
  static const DateFormatter formatter("EEEE, dd-MMM-yy HH:mm:ss z", "en_US", "GMT");
  return formatter;
}

const DateFormatter& sharedAsctime() {
  static const DateFormatter formatter("EEE MMM d HH:mm:ss yyyy", "en_US", "GMT");
  return formatter;
}

const DateFormatter& sharedISO8601DateFormatter() {
  static const DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss'Z'", "en_US", "UTC");
  return formatter;
}

const DateFormatter& sharedISO8601LightDateFormatter() {
  static const DateFormatter formatter("yyyy-MM-dd HH:mm:ss", "en_US");
  return formatter;
}

namespace {

// The RFC 1123 form with the zone as fixed text. Kept beside the shared RFC 1123
// formatter, which stays as it is, rather than copied for every call.
const DateFormatter& rfc1123WritingFormatter() {
  // The lambda runs once, under the static's initialization guard, so every call shares one copy.
  static const auto formatter = [] {
    auto copy = sharedRFC1123DateFormatter().copy();
    copy->setPattern("EEE, dd MMM yyyy HH:mm:ss 'GMT'");
    return copy;
  }();
  return *formatter;
}

}  // namespace

std::optional<Date> dateFromRFC1123(std::string_view text) {
  // The order is RFC 1123, then RFC 850, then asctime; the first formatter that yields a date
  // wins, and nullopt means none accepted the text.
  for (const DateFormatter* formatter :
       {&sharedRFC1123DateFormatter(), &sharedRFC850DateFormatter(), &sharedAsctime()}) {
    if (auto date = formatter->parse(text)) {
      return date;
    }
  }
  return std::nullopt;
}

std::optional<Date> dateFromISO8601(std::string_view text) {
  if (auto date = sharedISO8601DateFormatter().parse(text)) {
    return date;
  }
  // The light form's result is returned as it is, so nullopt here means neither form matched.
  return sharedISO8601LightDateFormatter().parse(text);
}

std::string rfc1123String(Date date) {
  return rfc1123WritingFormatter().format(date);
}

std::string rfc1123StringFromTimestamp(std::uint64_t seconds) {
  // Without the clamp, a count above INT64_MAX would turn negative on the cast; for example,
  // 2^64-1 becomes 9223372036854775807 seconds.
  const auto clamped = std::min<std::uint64_t>(
      seconds, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  return rfc1123String(Date(std::chrono::seconds(static_cast<std::int64_t>(clamped))));
}
