#pragma once

#include <cstdint>
#include <string_view>

// Reads a decimal integer at the start of `text` as configuration files write it: blanks
// and tabs first are skipped, then an optional sign and the digits that follow. Anything
// after the digits is ignored; no digits give 0, and a value beyond the int range is held
// at its end instead of wrapping.
std::int32_t parseLeadingInteger(std::string_view text);
