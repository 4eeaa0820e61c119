#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

// True when `suffix` is empty, or `name` is longer than it and ends with it.
bool nameMatchesSuffix(std::string_view name, std::string_view suffix);

// Walks the entries of one folder ("." and ".." skipped), optionally only names longer than
// a suffix that end with it.
class DirectoryIterator {
 public:
  DirectoryIterator(const std::string& folder, const std::string& suffix);
  ~DirectoryIterator();

  DirectoryIterator(const DirectoryIterator&) = delete;
  DirectoryIterator& operator=(const DirectoryIterator&) = delete;

  // Fills the next entry's full path and name; false at the end or on a read error.
  bool next(std::string& fullPath, std::string& name);

 private:
  std::string folder_;
  std::string suffix_;
  DIR* stream_ = nullptr;
};
