#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Numbers read the way the platform's text type reads them: leading blanks are
// skipped, an optional sign, then the longest numeric prefix; 0 when there is none.
// Integers that overflow clamp to the type's range.
std::int64_t integerValue(std::string_view text);
// Decimal only ("inf", "nan" and hexadecimal give 0).
double doubleValue(std::string_view text);

// A hexadecimal number after leading blanks and an optional "0x"; stops at the first
// non-hex character; 0 when there is none, and UINT32_MAX on overflow.
std::uint32_t scanHexInt(std::string_view text);

// The shortest text that reads back as the same double ("43.7329221", "7", "1e+300");
// "nan", "inf" and "-inf" for the values that are not finite.
std::string shortestNumberText(double value);

}  // namespace platform
