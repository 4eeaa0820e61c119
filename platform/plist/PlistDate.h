#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform {

// The XML form of dates: "YYYY-MM-DDTHH:MM:SSZ" in UTC. Four-digit years from
// 0001 to 9999 only, the range standard readers accept.
bool isPlistDateInRange(PlistDate date);

// nullopt when the date lies outside the four-digit years.
std::optional<std::string> formatPlistDate(PlistDate date);

// Strict: exactly the form above with a real calendar date and time of day.
std::optional<PlistDate> parsePlistDate(std::string_view text);

}  // namespace platform
