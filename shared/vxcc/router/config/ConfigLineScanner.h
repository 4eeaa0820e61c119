#pragma once

#include <cstdint>
#include <string_view>

// Reads the fields of one configuration line from left to right. Each step answers false
// when its field is not there; the scanner does not move then. Numbers skip leading
// blanks. An integer that does not fit is no integer; a number past the float range reads
// as NaN, which no caller accepts as a value.
class ConfigLineScanner {
 public:
  explicit ConfigLineScanner(std::string_view line) : rest_(line) {}

  // The exact text.
  bool literal(std::string_view text);
  // Any run of blanks, also none.
  void skipBlanks();
  // A run of at least one byte up to (not including) the first of the stop bytes.
  bool textUntil(std::string_view stops, std::string_view& text);
  // A run of at least one non-blank byte, after blanks.
  bool word(std::string_view& text);
  bool int32(int32_t& value);
  // Any number, "nan" and "inf" included: callers decide what they accept.
  bool number(float& value);

 private:
  std::string_view rest_;
};

// True for finite values of at least 0: what a speed, a factor or a count of seconds may be.
bool isNonNegativeFinite(float value);
