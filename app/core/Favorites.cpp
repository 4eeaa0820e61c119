#include <algorithm>

#include "app/core/DataManager.h"
#include "platform/files/FileOperations.h"
#include "platform/plist/PlistFile.h"

using platform::PlistArray;

std::filesystem::path DataManager::favoritesPath() const {
  return currentCity_ ? cityFilePath(*currentCity_, "favorites.plist") : std::filesystem::path();
}

void DataManager::loadFavorites() {
  const auto path = favoritesPath();
  if (!path.empty() && platform::fileExists(path)) {
    std::string reason;
    auto root = platform::readPlistFile(path, &reason);
    if (root && root->get<PlistArray>() != nullptr) {
      currentFavorites_ = std::move(*root->get<PlistArray>());
      return;
    }
    // An unreadable list is replaced at the next change rather than kept for good.
    log("favourites file " + path.string() + " is not a list" +
        (reason.empty() ? std::string() : ": " + reason) + "; starting empty");
    currentFavorites_ = PlistArray{};
    return;
  }
  currentFavorites_ = PlistArray{};
  saveFavorites();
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
  if (!currentFavorites_ || id.empty()) {
    return;
  }
  currentFavorites_->push_back(id);
  saveFavorites();
}

void DataManager::unfavorite(const Spot& spot) {
  const std::string id = spot.cmsid();
  if (!currentFavorites_ || id.empty()) {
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
