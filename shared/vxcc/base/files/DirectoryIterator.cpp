/*
 * Lists the entries of one folder through opendir and readdir, skipping "." and "..", and filters
 * names by suffix. The stream opens in the constructor and closes in the destructor. A folder that
 * fails to open yields no entries.
 */
#include "shared/vxcc/base/files/DirectoryIterator.h"

#include <cerrno>
#include <cstring>

#include "shared/vxcc/base/log/EngineLog.h"

bool nameMatchesSuffix(std::string_view name, std::string_view suffix) {
  // The name must be strictly longer than the suffix, so a file named exactly ".png" does not
  // match the suffix ".png".
  return suffix.empty() ||
         (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix);
}

DirectoryIterator::DirectoryIterator(const std::string& folder, const std::string& suffix)
    : folder_(folder), suffix_(suffix), stream_(opendir(folder.c_str())) {
  // A slash is added only when missing, so full paths are always folder_ + name.
  if (!folder_.empty() && folder_.back() != '/') {
    folder_ += '/';
  }
}

DirectoryIterator::~DirectoryIterator() {
  if (stream_ != nullptr) {
    closedir(stream_);
  }
}

bool DirectoryIterator::next(std::string& fullPath, std::string& name) {
  if (stream_ == nullptr) {
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on error, and clearing errno first tells the two
    // apart.
    errno = 0;
    const dirent* entry = readdir(stream_);
    if (entry == nullptr) {
      if (errno != 0) {
        engineLogError(EngineLogModule::Core, "readdir_r()");
      }
      return false;
    }
    const char* entryName = entry->d_name;
    if (strcmp(entryName, ".") == 0 || strcmp(entryName, "..") == 0) {
      continue;
    }
    if (!nameMatchesSuffix(entryName, suffix_)) {
      continue;
    }
    name.assign(entryName);
    fullPath = folder_ + name;
    return true;
  }
}
