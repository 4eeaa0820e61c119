#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// Reads an XML property list. Anything that is not one well-formed <plist>
// holding one valid value (truncated text, not XML, another root, an unknown
// element, a bad date, integer, real or base64 text, text that is not UTF-8,
// nesting deeper than kMaxPlistDepth) gives nullopt and the reason in `error`.
std::optional<PlistValue> parsePlistXml(std::string_view xml, std::string* error = nullptr);

}  // namespace platform
