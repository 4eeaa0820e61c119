/*
 * Reads files for a web view only when their fully resolved path lies under one of its roots, each
 * root resolved too. The resolved path is then opened without following a final link, checked to
 * be a regular file within the byte cap, and read whole. The roots are resolved again on every
 * read rather than once.
 */
#include "platform/ui/web/WebSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/appfolders/Bundle.h"

namespace platform {

namespace {

std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::filesystem::path(resolved);
}

// A prefix match alone would admit "/app/res2" under "/app/res", so the byte after the prefix must
// be a '/'. Otherwise the root must itself end in '/', or the two paths must be equal.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& root) {
  const std::string folder = root.string();
  const std::string candidate = path.string();
  if (candidate.compare(0, folder.size(), folder) != 0) {
    return false;
  }
  return candidate.size() == folder.size() || folder.back() == '/' || candidate[folder.size()] == '/';
}

}  // namespace

WebSandbox::WebSandbox() : roots_{Bundle::main().resourcePath()} {}

WebSandbox::WebSandbox(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}

std::optional<std::string> WebSandbox::read(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                            std::string& error) const {
  const auto resolved = realPath(path);
  if (!resolved) {
    error = "no such file";
    return std::nullopt;
  }
  bool allowed = false;
  for (const auto& root : roots_) {
    // A root that cannot be resolved, such as a missing folder, is skipped rather than failing the
    // read.
    if (const auto realRoot = realPath(root); realRoot && isInside(*resolved, *realRoot)) {
      allowed = true;
      break;
    }
  }
  if (!allowed) {
    error = "outside the application's folders";
    return std::nullopt;
  }
  // Opened without following links once more, so what is read is what was checked.
  const int descriptor = ::open(resolved->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    error = "cannot be opened";
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    error = "not a regular file";
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    ::close(descriptor);
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // Reads until the size that fstat gave is reached; an error or end of file stops early, and the
  // string is then cut to what arrived.
  while (done < bytes.size()) {
    const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
    if (got <= 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  bytes.resize(done);
  return bytes;
}

}  // namespace platform
