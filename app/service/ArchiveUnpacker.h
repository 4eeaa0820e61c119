#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/zip/ZipLimits.h"

// Unpacks a zip archive into a folder, all or nothing, through the platform's zip
// reader (platform/zip/ZipArchiveReader.h). Every entry name is checked
// before anything is written: the archive is refused when a name is empty, absolute,
// holds a "..", "." or empty component, a backslash, a drive prefix or NUL, is
// longer than a path may be, or would land where something other than a folder (for
// a folder entry) or a regular file (for a file entry) already stands, symbolic links
// included. Only regular files and folders are written. Entries are first unpacked
// into a hidden folder inside the target, their CRCs checked, and only then moved into
// place, replacing files of the same name; a broken archive leaves the folder as it
// was. An archive without entries is refused. Bodies are streamed, never held whole
// in memory.
//
// An archive file larger than `limits.maxArchiveBytes`, an entry that inflates past
// `limits.maxEntryBytes` or entries that together inflate past `limits.maxTotalBytes` are
// refused the same way, whatever sizes the archive declares.
//
// Answers nullopt on success, else why the archive was refused (without any byte of
// the archive's data).
std::optional<std::string> unpackArchive(const std::filesystem::path& archive,
                                         const std::filesystem::path& folder,
                                         const platform::ZipLimits& limits);
