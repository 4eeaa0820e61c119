#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The line-break characters: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t c);

// The byte length of the line-break character that starts at `offset` of the UTF-8
// text, or 0 when none does.
std::size_t lineBreakLengthAt(std::string_view text, std::size_t offset);

}  // namespace platform
