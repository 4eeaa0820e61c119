#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

// The bytes an unprivileged process may still write on the file system that holds
// `path` (statvfs), or 0 when that cannot be found out. Safe from any thread.
std::uint64_t freeDiskSpace(const std::filesystem::path& path);

// Answers in place of the file system until reset with an empty function.
void setFreeDiskSpaceForTesting(std::function<std::uint64_t(const std::filesystem::path&)> probe);

}  // namespace platform
