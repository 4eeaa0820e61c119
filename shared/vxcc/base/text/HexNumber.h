#pragma once

#include <cstdint>
#include <string_view>

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other byte.
constexpr int hexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}

// Reads `text` as a hexadecimal number from its last character backwards, four
// bits per character. Characters other than 0-9, A-F and a-f count as 0 but
// still take their four bits; characters before the last eight contribute
// nothing, as they would shift out of the 32 bits.
std::int32_t parseHexNumber(std::string_view text);
