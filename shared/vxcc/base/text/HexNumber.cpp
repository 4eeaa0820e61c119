#include "shared/vxcc/base/text/HexNumber.h"

#include <cstddef>

namespace {

constexpr std::size_t kDigitsInValue = 8;

std::uint32_t digitValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return static_cast<std::uint32_t>(digit - '0');
  }
  if (digit >= 'a' && digit <= 'f') {
    return static_cast<std::uint32_t>(digit - 'a' + 10);
  }
  if (digit >= 'A' && digit <= 'F') {
    return static_cast<std::uint32_t>(digit - 'A' + 10);
  }
  return 0;
}

}  // namespace

std::int32_t parseHexNumber(std::string_view text) {
  std::uint32_t value = 0;
  const std::size_t digits = text.size() < kDigitsInValue ? text.size() : kDigitsInValue;
  for (std::size_t i = 0; i < digits; ++i) {
    value |= digitValue(text[text.size() - 1 - i]) << (4 * i);
  }
  return static_cast<std::int32_t>(value);
}
