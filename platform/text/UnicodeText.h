#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Text is UTF-8 throughout. Invalid UTF-8 is read as U+FFFD, never refused.

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool isValidUtf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD; well-formed text comes
// back unchanged.
std::string withValidUtf8(std::string_view text);

// Full Unicode lower-casing in the root locale.
std::string lowercase(std::string_view text);

// The form searches compare: canonical decomposition, nonspacing marks dropped,
// then full case folding. "Crème" and "CREME" fold alike.
std::string foldForSearch(std::string_view text);

// Whether `text` holds `needle`, ignoring case and diacritics. An empty needle is
// never found.
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view needle);

}  // namespace platform
