/*
 * Builds the value from the last character up, each one shifted four bits further, so "1f" gives
 * 0x1F. Eight digits fill all 32 bits, and the signed cast turns "FFFFFFFF" into -1.
 */
#include "shared/vxcc/base/text/HexNumber.h"

#include <cstddef>

namespace {

constexpr std::size_t kDigitsInValue = 8;

}  // namespace

std::int32_t parseHexNumber(std::string_view text) {
  std::uint32_t value = 0;
  const std::size_t digits = text.size() < kDigitsInValue ? text.size() : kDigitsInValue;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hexDigitValue(text[text.size() - 1 - i]);
    value |= static_cast<std::uint32_t>(digit < 0 ? 0 : digit) << (4 * i);
  }
  return static_cast<std::int32_t>(value);
}
