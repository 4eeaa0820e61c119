/*
 * Parses the fields of one configuration line by moving a string_view cursor forward past each
 * field it accepts. int32 and number skip blanks, allow one leading '+', parse with
 * std::from_chars and put the cursor back on failure. number turns an out-of-range value into NaN,
 * so isNonNegativeFinite callers refuse it.
 */
#include "shared/vxcc/router/config/ConfigLineScanner.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// from_chars takes no leading "+"; the files may carry one.
std::string_view withoutPlus(std::string_view text) {
  // "+5" becomes "5". "+-5", "++5" and a lone "+" are left as they are, so from_chars rejects
  // them.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

bool ConfigLineScanner::literal(std::string_view text) {
  // substr clamps to what is left, so input shorter than text just compares unequal.
  if (rest_.substr(0, text.size()) != text) {
    return false;
  }
  rest_.remove_prefix(text.size());
  return true;
}

void ConfigLineScanner::skipBlanks() {
  while (!rest_.empty() && isBlank(rest_.front())) {
    rest_.remove_prefix(1);
  }
}

bool ConfigLineScanner::textUntil(std::string_view stops, std::string_view& text) {
  const std::size_t end = rest_.find_first_of(stops);
  // With no stop byte present, the whole rest is taken. Length 0 means the rest is empty or starts
  // with a stop byte.
  const std::size_t length = end == std::string_view::npos ? rest_.size() : end;
  if (length == 0) {
    return false;
  }
  text = rest_.substr(0, length);
  rest_.remove_prefix(length);
  return true;
}

bool ConfigLineScanner::word(std::string_view& text) {
  skipBlanks();
  std::size_t length = 0;
  while (length < rest_.size() && !isBlank(rest_[length])) {
    ++length;
  }
  if (length == 0) {
    return false;
  }
  text = rest_.substr(0, length);
  rest_.remove_prefix(length);
  return true;
}

bool ConfigLineScanner::int32(int32_t& value) {
  const std::string_view before = rest_;
  skipBlanks();
  const std::string_view digits = withoutPlus(rest_);
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (error != std::errc()) {
    rest_ = before;
    return false;
  }
  // digits is a suffix of rest_, possibly one byte past a '+'. Measuring end from rest_.data()
  // therefore also consumes that sign.
  rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
  value = parsed;
  return true;
}

bool ConfigLineScanner::number(float& value) {
  const std::string_view before = rest_;
  skipBlanks();
  const std::string_view digits = withoutPlus(rest_);
  float parsed = 0.0f;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // On out-of-range input, from_chars still sets end past the matched text, so the cursor moves
  // and the value reads as NaN.
  if (error == std::errc::result_out_of_range) {
    parsed = std::numeric_limits<float>::quiet_NaN();
  } else if (error != std::errc()) {
    rest_ = before;
    return false;
  }
  rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
  value = parsed;
  return true;
}

bool isNonNegativeFinite(float value) {
  return std::isfinite(value) && value >= 0.0f;
}
