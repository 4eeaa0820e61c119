#include "shared/vxcc/base/text/DecimalNumber.h"

#include <algorithm>
#include <limits>

std::int32_t parseLeadingInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The cap is 2^31, the size of the int minimum. "-2147483648" gives that minimum, and a positive
  // 2^31 gives the maximum through the check below.
  constexpr std::int64_t kMagnitudeCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Holding the magnitude at the cap after each digit keeps magnitude * 10 within 64 bits. For
    // example, "99999999999" stops at 2^31 and comes out as 2147483647.
    magnitude = std::min(magnitude * 10 + (text[at] - '0'), kMagnitudeCap);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}
