#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

namespace platform {

// Reads and parses an XML property-list file; nullopt with the reason in
// `error` when it is missing, unreadable or not a valid property list.
std::optional<PlistValue> readPlistFile(const std::filesystem::path& path,
                                        std::string* error = nullptr);

// Writes `root` in the XML form, atomically, as a file of `mode`. When the
// value cannot be written (see writePlistXml) nothing on disk changes.
bool writePlistFile(const std::filesystem::path& path, const PlistValue& root, mode_t mode = 0600,
                    std::string* error = nullptr);

}  // namespace platform
