#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class FileReadStatus { Ok, NotFound, Failed };

// Reads a whole regular file into `contents`.
FileReadStatus readFileContents(const std::filesystem::path& path, std::string* contents,
                                std::string* error = nullptr);

// Replaces `path` with `contents` so that readers and a crash at any moment see
// either the old file or the new one whole: a temporary file in the same
// folder, owner-only from its creation and given `mode` before any byte is
// written, flushed to disk, then renamed over `path`. On failure the old file
// is left as it was and the temporary file removed.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         mode_t mode = 0600, std::string* error = nullptr);

// Removes the temporary files that writes of `path` left when the process ended between
// writing and renaming ("<name>.tmp-" and six letters or digits, beside it), and nothing
// else. Call it only while no write of `path` can be running. Returns how many went.
std::size_t removeInterruptedWrites(const std::filesystem::path& path);

// Renames a file that cannot be read to "<name>.corrupt-<UTC time>" beside it,
// so that it is kept for inspection and a fresh one can take its place. Returns
// the new path.
std::optional<std::filesystem::path> keepCorruptFileAside(const std::filesystem::path& path,
                                                          std::string* error = nullptr);

}  // namespace platform
