/*
 * Manages the tmp folders where a city's pages are unpacked ("unpack-<key>") and its old entries
 * parked ("old-<key>") during a replacement. archiveReplacesCityStore refuses archives that would
 * overwrite the city's store, images or favourites, and rollForwardStagedPages at start hands each
 * leftover pair to ZipStaging::recover for the city folder.
 */
#include "app/service/StagedPages.h"

#include <system_error>

#include "app/core/CityKey.h"
#include "platform/files/FileOperations.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagingPrefix = "unpack-";
constexpr std::string_view kTrashPrefix = "old-";

}  // namespace

fs::path stagingFolderForPages(const fs::path& tmp, std::string_view key) {
  return tmp / (std::string(kStagingPrefix) + std::string(key));
}

fs::path trashFolderForPages(const fs::path& tmp, std::string_view key) {
  return tmp / (std::string(kTrashPrefix) + std::string(key));
}

std::optional<std::string> archiveReplacesCityStore(const std::vector<platform::ZipEntry>& entries,
                                                    std::string_view key) {
  const std::string store = std::string(key) + "spots.sqlite";
  const std::string images = std::string(key) + "images";
  const std::string favorites = std::string(key) + "favorites.plist";
  for (const auto& entry : entries) {
    // Only the first path component counts: "abcimages/x.jpg" is checked as "abcimages".
    const std::string name = entry.name.substr(0, entry.name.find('/'));
    // A prefix match on the store name also catches its side files, e.g. "<key>spots.sqlite-wal".
    if (name.rfind(store, 0) == 0 || name == images || name == favorites) {
      return "the archive would replace " + name;
    }
  }
  return std::nullopt;
}

void rollForwardStagedPages(const fs::path& tmp, const fs::path& documents) {
  std::error_code ec;
  std::vector<std::string> names;
  // Names are collected first so the folders can be changed while walking; an unreadable tmp
  // folder leaves the list empty and nothing is done.
  for (const auto& entry : fs::directory_iterator(tmp, ec)) {
    names.push_back(entry.path().filename().string());
  }
  for (const auto& name : names) {
    std::string key;
    if (name.rfind(kStagingPrefix, 0) == 0) {
      key = name.substr(kStagingPrefix.size());
    } else if (name.rfind(kTrashPrefix, 0) == 0) {
      key = name.substr(kTrashPrefix.size());
    } else {
      continue;
    }
    // A key that fails isSafeCityKey is never joined to the documents path; its folder is deleted
    // instead.
    if (!isSafeCityKey(key)) {
      platform::removeItem(tmp / name);
      continue;
    }
    // Both folders for a key are rebuilt from the key, so finding either one is enough to recover
    // that city.
    platform::ZipStaging{stagingFolderForPages(tmp, key), trashFolderForPages(tmp, key)}.recover(
        documents / key);
  }
}
