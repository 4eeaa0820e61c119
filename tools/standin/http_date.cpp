/*
 * Formats a time as an HTTP date in UTC and parses one back by trying three fixed strptime formats
 * in turn, then converting the broken-down UTC time with timegm.
 */
#include "tools/standin/http_date.h"

#include <array>
#include <cstring>

namespace standin {

std::string formatHttpDate(std::time_t time) {
  std::tm utc{};
  if (gmtime_r(&time, &utc) == nullptr) {
    // A time that gmtime_r cannot represent yields an empty string.
    return {};
  }
  std::array<char, 64> text{};
  const std::size_t length =
      std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return std::string(text.data(), length);
}

std::optional<std::time_t> parseHttpDate(std::string_view text) {
  // strptime needs a terminated string; dates are short, anything longer is not one.
  if (text.empty() || text.size() > 64) {
    return std::nullopt;
  }
  const std::string input(text);
  static constexpr const char* kFormats[] = {
      "%a, %d %b %Y %H:%M:%S GMT",
      "%A, %d-%b-%y %H:%M:%S GMT",
      "%a %b %e %H:%M:%S %Y",
  };
  for (const char* format : kFormats) {
    std::tm utc{};
    const char* end = strptime(input.c_str(), format, &utc);
    // A format counts only if it consumes the whole input, so trailing text moves on to the next
    // format.
    if (end != nullptr && *end == '\0') {
      return timegm(&utc);
    }
  }
  return std::nullopt;
}

}  // namespace standin
