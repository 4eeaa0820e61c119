/*
 * Finds version folders older than the current one and deletes them in two steps: first a rename
 * that adds the ".bk" suffix, then a later sweep that removes what carries that suffix. The sweep
 * lists the root itself, so it does not depend on the names given to the rename step.
 */
#include "shared/vxcc/data/versions/VersionFolderCleanup.h"

#include <sys/stat.h>

#include <cstdio>

#include "shared/vxcc/base/files/FileUtils.h"

namespace {

constexpr const char* kDeletedSuffix = ".bk";
constexpr std::size_t kVersionDigits = 8;

bool staysInsideFolder(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::vector<std::string> oldVersionFolders(const std::string& root, uint32_t currentVersion,
                                           uint32_t version) {
  std::vector<std::string> candidates;
  if (version != 0) {
    const std::string name = std::to_string(version);
    if (isDirectory(root + name)) {
      candidates.push_back(name);
    }
  } else {
    listDirectory(root, candidates, ListDirectories);
  }
  std::vector<std::string> old;
  for (const std::string& name : candidates) {
    // Only names of exactly eight digits count, so stoul can neither throw nor overflow here. For
    // example, "00000042" gives 42, which is kept when currentVersion is 43 or more.
    const bool versionName =
        name.size() == kVersionDigits && name.find_first_not_of("0123456789") == std::string::npos;
    if (versionName && std::stoul(name) < currentVersion) {
      old.push_back(name);
    }
  }
  return old;
}

void markVersionFoldersDeleted(const std::string& root, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (staysInsideFolder(name)) {
      std::rename((root + name).c_str(), (root + name + kDeletedSuffix).c_str());
    }
  }
}

void removeDeletedVersionFolders(const std::string& root) {
  std::vector<std::string> names;
  listDirectory(root, names, ListAllEntries);
  for (const std::string& name : names) {
    if (!endsWith(name, kDeletedSuffix) || !staysInsideFolder(name)) {
      continue;
    }
    struct stat info {};
    const std::string path = root + name;
    // lstat reports a link as a link, so a ".bk" link is handed to removeRecursive as itself, and
    // a regular file with the suffix is left in place.
    if (lstat(path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))) {
      removeRecursive(path);
    }
  }
}
