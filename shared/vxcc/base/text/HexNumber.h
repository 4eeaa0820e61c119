#pragma once

#include <cstdint>
#include <string_view>

// Reads `text` as a hexadecimal number from its last character backwards, four
// bits per character. Characters other than 0-9, A-F and a-f count as 0 but
// still take their four bits; characters before the last eight contribute
// nothing, as they would shift out of the 32 bits.
std::int32_t parseHexNumber(std::string_view text);
