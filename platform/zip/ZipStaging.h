#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// Where an extraction keeps an archive's entries until they go into the target folder
// whole: `staging` holds the unpacked tree, `trash` the record of the move and the
// entries it replaced (platform/files/StagedReplacement.h). Both lie outside the target,
// on its file system, so that moving an entry in is one rename.
struct ZipStaging {
  std::filesystem::path staging;
  std::filesystem::path trash;

  // ".<name>.unpacking" and ".<name>.unpacked-old" beside the folder.
  static ZipStaging besideFolder(const std::filesystem::path& folder);
  // The folder that `path` is the staging or trash of by those names, or none.
  static std::optional<std::filesystem::path> folderOfLeftover(const std::filesystem::path& path);

  // Finishes a move into `folder` that a kill interrupted (or drops entries that never
  // began to move), then removes the staging and the trash. Nothing when neither exists.
  void recover(const std::filesystem::path& folder) const;
};

}  // namespace platform
