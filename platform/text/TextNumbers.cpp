/*
 * Reads the leading numeric prefix of text leniently: blanks skipped, an optional sign, digits up
 * to the first non-digit, and 0 instead of failure. Each parser walks indices by hand after the
 * shared skipBlanks, so trailing text is ignored rather than rejected. Integers and hex saturate
 * on overflow, doubles hand the measured prefix to from_chars, and shortestNumberText relies on
 * to_chars's shortest round-trip form.
 */
#include "platform/text/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/text/HexDigit.h"

namespace platform {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) {
    ++i;
  }
  return i;
}

}  // namespace

std::int64_t integerValue(std::string_view text) {
  std::size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // The bound lets magnitude reach kMax + 1, the size of INT64_MIN, without wrapping; later
    // digits only set overflow. "-9223372036854775808" ends at exactly kMax + 1 and yields
    // INT64_MIN.
    if (magnitude > (static_cast<std::uint64_t>(kMax) + 1 - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (negative) {
    return overflow || magnitude > static_cast<std::uint64_t>(kMax)
               ? std::numeric_limits<std::int64_t>::min()
               : -static_cast<std::int64_t>(magnitude);
  }
  return overflow || magnitude > static_cast<std::uint64_t>(kMax)
             ? kMax
             : static_cast<std::int64_t>(magnitude);
}

double doubleValue(std::string_view text) {
  std::size_t i = skipBlanks(text);
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  // The sign stays out of the span given to from_chars and is applied at the end, so "+5" reads as
  // 5 and "-0" gives negative zero.
  const std::size_t mantissaStart = i;
  std::size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      ++digits;
    }
  }
  if (digits == 0) {
    return 0;
  }
  std::size_t end = i;
  // An exponent counts only when a digit follows, so "2e" and "2e+" read as 2.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      ++j;
    }
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) {
        ++j;
      }
      end = j;
    }
  }
  double value = 0;
  const char* first = text.data() + mantissaStart;
  const auto [ptr, ec] = std::from_chars(first, text.data() + end, value);
  (void)ptr;
  // from_chars leaves value unset when out of range, so strtod reparses a copy of the same span to
  // get 0 or infinity.
  if (ec == std::errc::result_out_of_range) {
    // Too small underflows to 0; too large becomes infinite, as strtod answers.
    const std::string digitsText(first, text.data() + end);
    value = std::strtod(digitsText.c_str(), nullptr);
  }
  return text[start] == '-' ? -value : value;
}

std::uint32_t scanHexInt(std::string_view text) {
  std::size_t i = skipBlanks(text);
  // The prefix is skipped only before a hex digit, so "0xg" reads the leading 0 and gives 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < text.size() && hexDigitValue(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  for (; i < text.size() && hexDigitValue(text[i]) >= 0; ++i) {
    value = value * 16 + static_cast<std::uint64_t>(hexDigitValue(text[i]));
    if (value > std::numeric_limits<std::uint32_t>::max()) {
      // Capping one past UINT32_MAX keeps value * 16 far from wrapping the 64-bit word however
      // many digits follow.
      value = std::numeric_limits<std::uint32_t>::max() + 1ULL;  // stays saturated
    }
  }
  return value > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(value);
}

std::string shortestNumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace platform
