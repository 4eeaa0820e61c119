#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// Nesting deeper than this is refused when parsing.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text into property-list values. A bare string, number or boolean at
// the top is accepted. Objects become dictionaries; JSON null has no property-list
// form, so null members and null array elements are left out, and a null at the
// top gives a null value. Integers that fit in 64 signed bits stay integers; other
// numbers become reals. nullopt with the reason for text that is not JSON.
std::optional<PlistValue> parseJson(std::string_view text, std::string* error = nullptr);

// Compact JSON of a value; nullopt for dates, data and non-finite reals, which
// JSON cannot carry.
std::optional<std::string> serializeJson(const PlistValue& value, std::string* error = nullptr);

// The same, indented for people to read.
std::optional<std::string> serializePrettyJson(const PlistValue& value,
                                               std::string* error = nullptr);

}  // namespace platform
