/*
 * Resolves the /proc/self/exe link, giving an empty path when the link cannot be read.
 */
#include "platform/appfolders/ExecutablePath.h"

namespace platform {

std::filesystem::path executablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace platform
