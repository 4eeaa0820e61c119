#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dates/DateFormatter.h"

// The shared formatters, each made once on first use, all in the locale "en_US".
const platform::DateFormatter& sharedRFC1123DateFormatter();       // GMT
const platform::DateFormatter& sharedRFC850DateFormatter();        // GMT
const platform::DateFormatter& sharedAsctime();                    // GMT
const platform::DateFormatter& sharedISO8601DateFormatter();       // UTC, "...'T'...'Z'"
const platform::DateFormatter& sharedISO8601LightDateFormatter();  // the device's zone

// An HTTP date in any of its three forms: RFC 1123, RFC 850 or asctime.
std::optional<platform::Date> dateFromRFC1123(std::string_view text);
// The service's dates: "yyyy-MM-ddTHH:mm:ssZ", or "yyyy-MM-dd HH:mm:ss" in the
// device's zone.
std::optional<platform::Date> dateFromISO8601(std::string_view text);

// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the device's locale and zone.
std::string rfc1123String(platform::Date date);
std::string rfc1123StringFromTimestamp(std::uint64_t seconds);
