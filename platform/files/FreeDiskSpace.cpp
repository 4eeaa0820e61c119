/*
 * Reports the bytes free to an unprivileged writer on the file system that holds a path, using
 * statvfs unless a test probe is installed. The probe lives in a function-local static guarded by
 * a mutex. freeDiskSpace copies the probe under the lock and calls it outside the lock, so a slow
 * probe never blocks setFreeDiskSpaceForTesting.
 */
#include "platform/files/FreeDiskSpace.h"

#include <sys/statvfs.h>

#include <limits>
#include <mutex>

namespace platform {
namespace {

std::mutex& probeMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<std::uint64_t(const std::filesystem::path&)>& testProbe() {
  static std::function<std::uint64_t(const std::filesystem::path&)> probe;
  return probe;
}

std::uint64_t statvfsFreeSpace(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) {
    return 0;
  }
  const std::uint64_t blocks = info.f_bavail;
  const std::uint64_t size = info.f_frsize;
  // The product of f_bavail and f_frsize can exceed 64 bits, so the result saturates at the
  // largest uint64 instead of wrapping; a zero fragment size gives 0.
  if (size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / size) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return blocks * size;
}

}  // namespace

std::uint64_t freeDiskSpace(const std::filesystem::path& path) {
  std::function<std::uint64_t(const std::filesystem::path&)> probe;
  {
    std::lock_guard lock(probeMutex());
    probe = testProbe();
  }
  return probe ? probe(path) : statvfsFreeSpace(path);
}

void setFreeDiskSpaceForTesting(std::function<std::uint64_t(const std::filesystem::path&)> probe) {
  std::lock_guard lock(probeMutex());
  testProbe() = std::move(probe);
}

}  // namespace platform
