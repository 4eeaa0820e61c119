#include "shared/vxcc/base/files/FolderContainment.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// The path with every link and "." resolved, or empty when it does not exist.
std::string resolved(const std::string& path) {
  const std::unique_ptr<char, FreeDeleter> real(::realpath(path.c_str(), nullptr));
  return real == nullptr ? std::string() : std::string(real.get());
}

}  // namespace

bool isFolderRelativeName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos || (!name.empty() && name.front() == '/')) {
    return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = name.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    if (name.substr(start, end - start) == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

FolderEntry resolveInFolder(const std::string& folder, const std::string& name, std::string& path) {
  if (!isFolderRelativeName(name)) {
    return FolderEntry::Outside;
  }
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/') {
    joined += '/';
  }
  joined += name;
  // A plain look-up first: most names a caller tries are missing, and this costs one call.
  struct stat status {};
  if (::stat(joined.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return FolderEntry::Missing;
  }
  std::string target = resolved(joined);
  if (target.empty()) {
    return FolderEntry::Missing;
  }
  path = std::move(target);
  return FolderEntry::Inside;
}
