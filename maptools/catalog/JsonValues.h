#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

// How the catalog and the stored download items read a JSON value into a typed field.
// Numbers follow the platform's value conversions: a JSON number by its value, true and
// false as 1 and 0, and a text by the platform's text-number rule. A value outside the
// field's range reads 0, never an undefined conversion.
namespace json_values {

// The text of a JSON string; none for any other kind.
std::optional<std::string> text(const platform::PlistValue* value);

// The number of a JSON number, boolean or text (the platform's rules above); none for
// any other kind and for a missing value.
std::optional<std::int64_t> int64(const platform::PlistValue* value);
std::optional<std::uint32_t> uint32(const platform::PlistValue* value);
std::optional<double> real(const platform::PlistValue* value);

// The value of `key` in a JSON object, or null when `object` is no object or lacks it.
const platform::PlistValue* member(const platform::PlistValue* object, std::string_view key);
// The elements of a JSON array; empty for any other kind.
const platform::PlistArray& elements(const platform::PlistValue* value);

}  // namespace json_values
