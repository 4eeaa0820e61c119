/*
 * Matches a text against a small scan format one format byte at a time, with a single cursor into
 * the text. Each reader below moves the cursor and writes its output only on success, so a failed
 * conversion stops the scan and leaves that field untouched. Fields are taken in order. A
 * conversion letter other than d, f or s, or one whose field holds the wrong pointer type, counts
 * as a failure.
 */
#include "shared/vxcc/base/text/ScanFields.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

void skipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && isBlank(text[at])) {
    ++at;
  }
}

bool readInteger(std::string_view text, std::size_t& at, int64_t& value) {
  std::size_t cursor = at;
  bool negative = false;
  if (cursor < text.size() && (text[cursor] == '-' || text[cursor] == '+')) {
    negative = text[cursor] == '-';
    ++cursor;
  }
  // A lone sign is no number; the cursor stays before it.
  if (cursor >= text.size() || !isDigit(text[cursor])) {
    return false;
  }
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t result = 0;
  for (; cursor < text.size() && isDigit(text[cursor]); ++cursor) {
    const int digit = text[cursor] - '0';
    if (negative) {
      // Negative numbers accumulate downwards so that the minimum, one larger in magnitude than
      // the maximum, is reachable. Once held at an end, the value stays there while the remaining
      // digits are still consumed; for example, "99999999999999999999" gives the maximum.
      result = result < (kMin + digit) / 10 ? kMin : result * 10 - digit;
    } else {
      result = result > (kMax - digit) / 10 ? kMax : result * 10 + digit;
    }
  }
  value = result;
  at = cursor;
  return true;
}

bool readDecimal(std::string_view text, std::size_t& at, double& value) {
  std::size_t cursor = at;
  // from_chars takes no plus sign.
  if (cursor < text.size() && text[cursor] == '+') {
    ++cursor;
  }
  double result = 0.0;
  const char* begin = text.data() + cursor;
  const char* end = text.data() + text.size();
  // from_chars ignores the locale, so "." is always the decimal point.
  const std::from_chars_result parsed = std::from_chars(begin, end, result);
  if (parsed.ptr == begin) {
    return false;
  }
  if (parsed.ec == std::errc::result_out_of_range) {
    // Past the double range or below its smallest step: strtod gives the infinity or the
    // zero that a scan format gives, where from_chars leaves the value alone.
    result = std::strtod(std::string(begin, parsed.ptr).c_str(), nullptr);
  }
  value = result;
  at = static_cast<std::size_t>(parsed.ptr - text.data());
  return true;
}

bool readWord(std::string_view text, std::size_t& at, std::string& word) {
  const std::size_t start = at;
  std::size_t cursor = at;
  // A word longer than the cap is cut. For example, 1500 non-blank bytes fill 1024, and the next
  // "%s" takes the other 476.
  while (cursor < text.size() && !isBlank(text[cursor]) && cursor - start < kMaxScanWordBytes) {
    ++cursor;
  }
  // Blanks were skipped before this call, so an empty word means the text has ended.
  if (cursor == start) {
    return false;
  }
  word.assign(text.substr(start, cursor - start));
  at = cursor;
  return true;
}

}  // namespace

int scanFields(std::string_view text, std::string_view format,
               std::initializer_list<ScanField> fields) {
  const ScanField* field = fields.begin();
  int filled = 0;
  std::size_t at = 0;
  for (std::size_t step = 0; step < format.size(); ++step) {
    const char wanted = format[step];
    if (isBlank(wanted)) {
      skipBlanks(text, at);
      continue;
    }
    // A "%" that ends the format is matched literally, like any other byte.
    if (wanted != '%' || step + 1 == format.size()) {
      if (at >= text.size() || text[at] != wanted) {
        return filled;
      }
      ++at;
      continue;
    }
    const char conversion = format[++step];
    // As in C, "%%" skips white space before matching the percent sign.
    if (conversion == '%') {
      skipBlanks(text, at);
      if (at >= text.size() || text[at] != '%') {
        return filled;
      }
      ++at;
      continue;
    }
    // More conversions than fields ends the scan.
    if (field == fields.end()) {
      return filled;
    }
    skipBlanks(text, at);
    bool read = false;
    if (conversion == 'd' && std::holds_alternative<int64_t*>(*field)) {
      read = readInteger(text, at, *std::get<int64_t*>(*field));
    } else if (conversion == 'f' && std::holds_alternative<double*>(*field)) {
      read = readDecimal(text, at, *std::get<double*>(*field));
    } else if (conversion == 's' && std::holds_alternative<std::string*>(*field)) {
      read = readWord(text, at, *std::get<std::string*>(*field));
    }
    if (!read) {
      return filled;
    }
    ++field;
    ++filled;
  }
  // Text left after the format is ignored. For example, "12 ab cd" with "%d %s" fills two fields.
  return filled;
}
