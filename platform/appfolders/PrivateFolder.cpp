/*
 * Creates a folder path one component at a time, treating a folder that already exists as success
 * at each step.
 */
#include "platform/appfolders/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool createPrivateFolder(const std::filesystem::path& folder, std::string* error) {
  std::filesystem::path partial;
  // For "/a/b" it tries "/", then "/a", then "/a/b".
  for (const auto& component : folder) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) == 0) {
      continue;
    }
    // errno is saved before stat, which may overwrite it, so the message gives mkdir's reason.
    const int mkdirError = errno;
    struct stat status {};
    if (::stat(partial.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) {
        continue;
      }
      if (error) {
        *error = partial.string() + " exists and is not a folder";
      }
      return false;
    }
    if (error) {
      *error = "cannot create the folder " + partial.string() + ": " + std::strerror(mkdirError);
    }
    return false;
  }
  return true;
}

}  // namespace platform
