#pragma once

#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

namespace platform {

// The standard XML property-list form of `root`: an XML declaration, a
// DOCTYPE, <plist version="1.0"> and the value, tab-indented.
//
// Refused (nullopt, with the reason in `error`):
// - null as the root or inside an array (null dictionary entries are left out,
//   as if the key were absent: the reader would have nothing to put back);
// - strings and keys that are not UTF-8 or hold characters XML 1.0 cannot carry
//   (control characters other than tab, line feed and carriage return);
// - strings and keys of white space only that hold a carriage return (XML
//   readers turn it into a line feed, so it could not be read back);
// - dates outside the years 0001 to 9999;
// - nesting deeper than kMaxPlistDepth.
std::optional<std::string> writePlistXml(const PlistValue& root, std::string* error = nullptr);

// Whether writePlistXml would accept `value`, so that callers can refuse a
// value when it is handed to them rather than when it is saved.
bool isPlistWritable(const PlistValue& value, std::string* error = nullptr);

}  // namespace platform
