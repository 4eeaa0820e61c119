#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Linux accepts only namespaced attribute names, so a bare name such as
// "com.apple.MobileBackup" is kept in the user namespace.
std::string namespacedAttributeName(std::string_view name);

// Sets the attribute on the path itself, never on what a link points to. False with
// errno set when the file system refuses (e.g. ENOTSUP without user attributes).
bool setExtendedAttribute(const std::filesystem::path& path, std::string_view name,
                          const std::vector<std::uint8_t>& bytes);

// The attribute's bytes; empty when it is absent or cannot be read.
std::vector<std::uint8_t> extendedAttribute(const std::filesystem::path& path,
                                            std::string_view name);

}  // namespace platform
