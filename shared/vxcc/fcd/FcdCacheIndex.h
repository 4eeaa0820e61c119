#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The cache's index file "meta": the cached packet files of each trip, oldest first, and
// each trip's next chunk id.
struct FcdCacheIndex {
  static constexpr const char* kFileName = "meta";
  // At most this many file entries are kept, so an index of any length builds little.
  static constexpr std::size_t kMaxFiles = 512;

  std::map<std::string, std::vector<std::string>> tripFiles;
  std::map<std::string, int32_t> chunkCounters;

  // Reads "<folder>meta" (folder ends with "/"). Lines are taken in pieces of at most 254
  // characters; a file entry is kept only when its name is a cache file name and a
  // regular, non-empty file of that name lies directly in the folder. Entries that break
  // the name rule are dropped with one log line. A missing or unreadable index is empty.
  static FcdCacheIndex read(const std::string& folder);
  // Replaces "<folder>meta" through a temporary file: false, with the old index kept, when
  // it cannot be written completely.
  bool write(const std::string& folder) const;
  // The number of trips with a file list.
  std::size_t tripCount() const;
};

// A cache file name is 1 to 20 decimal digits: nothing else is ever opened or removed.
bool isFcdCacheFileName(std::string_view name);
// Removes the regular file `name` directly in the folder; never a folder or a link target.
bool removeFcdCacheFile(const std::string& folder, const std::string& name);
// The size of the regular file `name` directly in the folder (links are not followed), -1
// for anything else.
int64_t fcdCacheFileSize(const std::string& folder, const std::string& name);
