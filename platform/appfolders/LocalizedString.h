#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text of `key` in the main bundle's string table "Localizable.plist" (an XML
// property-list dictionary of texts), read once per process; "" for a key it does not
// hold, and for every key when the table is missing, unreadable or larger than 1 MiB.
std::string localizedString(std::string_view key);

}  // namespace platform
