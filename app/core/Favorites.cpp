/*
 * Keeps the open guide's favourite spot ids as a plist list in the current city's folder.
 * loadFavorites reads the file into currentFavorites_. favorite and unfavorite change that list
 * and write it back at once. An unset list means the file could not be read, and changes wait
 * until a later load succeeds.
 */
#include <algorithm>

#include "app/core/DataManager.h"
#include "platform/plist/FileIO.h"
#include "platform/plist/PlistFile.h"
#include "platform/plist/PlistXmlReader.h"

using platform::PlistArray;

std::filesystem::path DataManager::favoritesPath() const {
  // Without a current city the path is empty, and saveFavorites treats that as nothing to write.
  return currentCity_ ? cityFilePath(*currentCity_, "favorites.plist") : std::filesystem::path();
}

void DataManager::loadFavorites() {
  currentFavorites_.reset();
  const auto path = favoritesPath();
  std::string contents;
  std::string reason;
  switch (platform::readFileContents(path, &contents, &reason)) {
    case platform::FileReadStatus::NotFound:
      // A missing file starts an empty list and writes it straight away, so the file exists from
      // then on.
      currentFavorites_ = PlistArray{};
      saveFavorites();
      return;
    case platform::FileReadStatus::Failed:
      // Not shown to be damaged: the list stays as it is, and no change is written over
      // it until it can be read.
      log("favourites file " + path.string() + " cannot be read (" + reason +
          "); kept, changes refused until it can be read");
      return;
    case platform::FileReadStatus::Ok:
      break;
  }
  auto root = platform::parsePlistXml(contents, &reason);
  // Only an array root is taken as the list; any other root, or a parse failure, sends the file
  // aside below.
  if (root && root->get<PlistArray>() != nullptr) {
    currentFavorites_ = std::move(*root->get<PlistArray>());
    return;
  }
  if (root) {
    reason = "the root is not a list";
  }
  std::string moveError;
  const auto keptAs = platform::keepCorruptFileAside(path, &moveError);
  log("favourites file " + path.string() + " is not a list (" + reason + "); " +
      (keptAs ? "kept aside as " + keptAs->string() : moveError) + "; starting empty");
  currentFavorites_ = PlistArray{};
}

bool DataManager::favoritesReadyForChange() {
  // Retries the read only when a city is open and the earlier load left no list.
  if (!currentFavorites_ && currentCity_) {
    loadFavorites();
    if (!currentFavorites_) {
      log("favourites not changed: " + favoritesPath().string() + " cannot be read");
    }
  }
  return currentFavorites_.has_value();
}

void DataManager::saveFavorites() {
  const auto path = favoritesPath();
  if (path.empty() || !currentFavorites_) {
    return;
  }
  std::string reason;
  if (!platform::writePlistFile(path, *currentFavorites_, 0644, &reason)) {
    log("cannot write " + path.string() + ": " + reason);
  }
}

void DataManager::favorite(const Spot& spot) {
  const std::string id = spot.cmsid();
  if (id.empty() || !favoritesReadyForChange()) {
    return;
  }
  // Duplicates are not checked here; unfavorite's erase removes every matching copy of the id.
  currentFavorites_->push_back(id);
  saveFavorites();
}

void DataManager::unfavorite(const Spot& spot) {
  const std::string id = spot.cmsid();
  if (id.empty() || !favoritesReadyForChange()) {
    return;
  }
  std::erase(*currentFavorites_, platform::PlistValue(id));
  saveFavorites();
}

bool DataManager::isFavorite(const Spot& spot) const {
  const std::string id = spot.cmsid();
  return currentFavorites_ && !id.empty() &&
         std::find(currentFavorites_->begin(), currentFavorites_->end(),
                   platform::PlistValue(id)) != currentFavorites_->end();
}
