#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/zip/ZipArchiveReader.h"

// Why an archive's entries must not be unpacked, or nullopt when they may.
using ArchiveEntryCheck =
    std::function<std::optional<std::string>(const std::vector<platform::ZipEntry>&)>;

// Unpacks a guide's zip archive into a folder, whole or not at all, through the platform's
// zip reader (platform/zip/ZipArchiveReader.h): every entry is checked before anything is
// written (unsafe names, links and devices, entries that clash), the entries are unpacked
// into `staging` with their CRCs checked and only then moved into the folder, each
// top-level entry replacing its namesake whole; a broken archive leaves the folder as it
// was. An archive without entries is refused, and so is one that `check` refuses. Bodies
// are streamed, never held whole in memory.
//
// An archive file larger than `limits.maxArchiveBytes`, an entry that inflates past
// `limits.maxEntryBytes` or entries that together inflate past `limits.maxTotalBytes` are
// refused the same way, whatever sizes the archive declares.
//
// Answers nullopt on success, else why the archive was refused (without any byte of
// the archive's data).
std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const platform::ZipLimits& limits,
                                         const platform::ZipStaging& staging,
                                         const ArchiveEntryCheck& check = nullptr);
// Staged beside the folder (platform::ZipStaging::besideFolder).
std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const platform::ZipLimits& limits);
