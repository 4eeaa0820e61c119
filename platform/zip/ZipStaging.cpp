/*
 * Derives the hidden staging and trash paths that sit beside a target folder, and maps such a
 * leftover path back to its folder. Recovery of an interrupted move is handed to the
 * staged-replacement routine.
 */
#include "platform/zip/ZipStaging.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/files/FileOperations.h"
#include "platform/files/StagedReplacement.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingSuffix = ".unpacking";
constexpr std::string_view kTrashSuffix = ".unpacked-old";

}  // namespace

ZipStaging ZipStaging::besideFolder(const fs::path& folder) {
  // A path ending in a slash has no file name, so its parent is the folder itself. Both "/x/out/"
  // and "/x/out" give "/x/.out.unpacking" and "/x/.out.unpacked-old".
  const fs::path clean = folder.has_filename() ? folder : folder.parent_path();
  const std::string hidden = "." + clean.filename().string();
  return ZipStaging{clean.parent_path() / (hidden + std::string(kStagingSuffix)),
                    clean.parent_path() / (hidden + std::string(kTrashSuffix))};
}

std::optional<fs::path> ZipStaging::folderOfLeftover(const fs::path& path) {
  const std::string name = path.filename().string();
  for (const std::string_view suffix : std::array{kStagingSuffix, kTrashSuffix}) {
    // The name needs a leading dot and at least one character before the suffix; ".out.unpacking"
    // gives "out". A name that fails isPlainPathComponent is not claimed.
    if (name.size() > suffix.size() + 1 && name.front() == '.' && name.ends_with(suffix)) {
      const std::string folder = name.substr(1, name.size() - 1 - suffix.size());
      if (isPlainPathComponent(folder)) {
        return path.parent_path() / folder;
      }
    }
  }
  return std::nullopt;
}

void ZipStaging::recover(const fs::path& folder) const {
  rollForwardStagedReplacement(staging, folder, trash);
}

}  // namespace platform
