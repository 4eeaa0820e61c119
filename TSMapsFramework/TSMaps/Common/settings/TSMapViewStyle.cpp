/*
 * Implements the map style. The constructor looks up the kit bundle's MapResources folder, copying
 * and assignment carry over the style fields but not the observer list, and setting the file name
 * calls each registered observer with the new name. Observers are kept as pairs of token and
 * shared pointer, so a snapshot of the list can still call an observer that is removed during
 * notification.
 */
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"

#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"

TSMapViewStyle::TSMapViewStyle() {
  // Either lookup may fail; the path then stays empty and the other defaults still apply.
  if (const auto bundle = openKitResourceBundle()) {
    if (const auto resources = bundle->pathForResource("MapResources")) {
      resourcesPath_ = resources->string();
    }
  }
}

std::shared_ptr<TSMapViewStyle> TSMapViewStyle::mapViewStyle() {
  return std::make_shared<TSMapViewStyle>();
}

// nextObserverToken_ is not copied, so the copy hands out tokens from 1 again.
TSMapViewStyle::TSMapViewStyle(const TSMapViewStyle& other)
    : styleID_(other.styleID_),
      resourcesPath_(other.resourcesPath_),
      resourcesFolderName_(other.resourcesFolderName_),
      styleFileName_(other.styleFileName_),
      styleQuality_(other.styleQuality_) {}

TSMapViewStyle& TSMapViewStyle::operator=(const TSMapViewStyle& other) {
  if (this != &other) {
    styleID_ = other.styleID_;
    resourcesPath_ = other.resourcesPath_;
    resourcesFolderName_ = other.resourcesFolderName_;
    // Goes through the setter, unlike the other fields, so this object's own observers hear the
    // copied name; its observers and token counter are kept.
    setStyleFileName(other.styleFileName_);
    styleQuality_ = other.styleQuality_;
  }
  return *this;
}

void TSMapViewStyle::setStyleFileName(std::string name) {
  styleFileName_ = std::move(name);
  // A copy, so that observers may add or remove observers while being told.
  const auto observers = observers_;
  for (const auto& [token, observer] : observers) {
    (*observer)(styleFileName_);
  }
}

TSMapViewStyle::ObserverToken TSMapViewStyle::addStyleFileNameObserver(
    StyleFileNameObserver observer) {
  // Counts up from 1 for each object: the first two observers get 1 and 2.
  const ObserverToken token = nextObserverToken_++;
  observers_.emplace_back(token,
                          std::make_shared<const StyleFileNameObserver>(std::move(observer)));
  return token;
}

void TSMapViewStyle::removeStyleFileNameObserver(ObserverToken token) {
  // Removing an unknown or already removed token does nothing.
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

bool TSMapViewStyle::isEqual(const TSMapViewStyle& other) const {
  return styleID_ == other.styleID_ && resourcesFolderName_ == other.resourcesFolderName_ &&
         styleFileName_ == other.styleFileName_ && resourcesPath_ == other.resourcesPath_;
}

std::string TSMapViewStyle::description() const {
  return "TSMapViewStyle resourceFolderName: " + resourcesFolderName_ +
         " styleFileName: " + styleFileName_ + "\n path:" + resourcesPath_ + "\n";
}
