#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// Standard alphabet with "=" padding, no line breaks.
std::string encodeBase64(const PlistData& bytes);

// Skips white space (the XML form wraps lines); nullopt on any other character
// outside the alphabet, on bad padding or on a length that is not whole groups.
std::optional<PlistData> decodeBase64(std::string_view text);

}  // namespace platform
