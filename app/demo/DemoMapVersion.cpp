/*
 * Sets up a scratch data folder for the engine. It clears the folder, copies the version folder
 * under v1, then copies the sibling "world" and "textures" folders when they exist.
 */
#include "app/demo/DemoMapVersion.h"

#include <ostream>
#include <system_error>

bool copyMapVersion(const std::filesystem::path& versionFolder,
                    const std::filesystem::path& scratch, std::ostream& err) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Each call resets `error`, so only the version copy's outcome is checked; a failed copy of a
  // shared folder still returns true.
  fs::remove_all(scratch, error);
  fs::create_directories(scratch / "v1", error);
  fs::copy(versionFolder, scratch / "v1" / versionFolder.filename(), fs::copy_options::recursive,
           error);
  if (error) {
    err << "yonderpicks: the map version " << versionFolder.string()
        << " could not be copied: " << error.message() << '\n';
    return false;
  }
  for (const char* shared : {"world", "textures"}) {
    if (fs::is_directory(versionFolder.parent_path() / shared)) {
      fs::copy(versionFolder.parent_path() / shared, scratch / "v1" / shared,
               fs::copy_options::recursive, error);
    }
  }
  return true;
}
