#pragma once

#include <string>
#include <string_view>
#include <vector>

// Flags of splitTokens.
inline constexpr int kDropEmptyTokens = 1;
inline constexpr int kTrimTokens = 2;

// `text` cut at every character of `delimiters`. No token follows a final delimiter and an
// empty text gives none; kTrimTokens strips each token's white space at both ends and
// kDropEmptyTokens then leaves out the empty ones.
std::vector<std::string> splitTokens(std::string_view text, std::string_view delimiters, int flags);
