#pragma once

#include <cstdint>
#include <string_view>

// The first ASCII letter of the text, lowered ('a' to 'z'); 0 when there is none.
int8_t firstLetterLower(std::string_view text);
