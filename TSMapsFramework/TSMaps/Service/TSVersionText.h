#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Map data versions travel as the decimal texts of unsigned 32-bit numbers.

// The value of a text made only of decimal digits and at most 4294967295; 0 for any
// other text (a sign, a blank, a trailing letter, an empty text, an overflow).
uint32_t versionNumberOfText(std::string_view text);

// The version's text, "%u" of its unsigned value.
std::string versionText(int version);

// Whether version text `a` names a later version than `b`, compared as numbers.
bool isNewerVersion(std::string_view a, std::string_view b);
