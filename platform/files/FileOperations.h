#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every entry below `folder`, files and folders at any depth, as paths relative to
// it. Symbolic links are listed but never followed. Empty for a missing folder.
std::vector<std::filesystem::path> deepEnumerate(const std::filesystem::path& folder);

// Removes a file, link or folder with everything in it. Links are removed, never
// what they point to. False (with the reason in `error`) when something stays.
bool removeItem(const std::filesystem::path& path, std::string* error = nullptr);

// Copies a file or folder; fails when the target exists.
bool copyItem(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error = nullptr);

// The number of entries directly in a folder; 0 when it does not exist.
std::size_t countEntries(const std::filesystem::path& folder);

// Whether anything (a dangling link included) exists at the path.
bool fileExists(const std::filesystem::path& path);

// One plain component of a path, safe to join to a folder: not empty, not "." or "..",
// without "/", "\\" or NUL, and at most 200 bytes.
bool isPlainPathComponent(std::string_view name);

// The bytes of a regular file of at most `maxBytes`, opened without following a symbolic
// link in its last component. Nothing for links, folders, devices, larger files and
// anything that cannot be read.
std::optional<std::string> readRegularFileNoFollow(const std::filesystem::path& path,
                                                   std::uintmax_t maxBytes);

bool createDirectory(const std::filesystem::path& path, bool withIntermediates,
                     std::string* error = nullptr);

}  // namespace platform
