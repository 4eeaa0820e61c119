#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"

TSMapsService& TSMapsService::sharedInstance() {
  static TSMapsService service;
  return service;
}

void TSMapsService::initializeTSMapsWithAPIKey(std::optional<std::string> apiKey,
                                               std::shared_ptr<const TSMapsInitSettings> settings) {
  // Concurrent first calls wait for the one that runs the start-up.
  std::call_once(started_, [&] {
    if (settings == nullptr) {
      settings = TSMapsInitSettings::mapsInitSettings();
    }
    std::lock_guard lock(mutex_);
    apiKey_ = std::move(apiKey);
    versioningManager_ = std::make_shared<TSMapsVersioningManager>(settings->connectivityMode());
    tilesCacheManager_ = std::make_shared<TSTilesCacheManager>();
    packagesManager_ = std::make_shared<TSOfflinePackagesManager>();
    tileAccessService_ = std::make_shared<TSTileAccessService>();
  });
}

bool TSMapsService::isStarted() const {
  return mapsVersioningManager() != nullptr;
}

std::optional<std::string> TSMapsService::apiKey() const {
  std::lock_guard lock(mutex_);
  return apiKey_;
}

std::shared_ptr<TSMapsVersioningManager> TSMapsService::mapsVersioningManager() const {
  std::lock_guard lock(mutex_);
  return versioningManager_;
}

std::shared_ptr<TSOfflinePackagesManager> TSMapsService::packagesManager() const {
  std::lock_guard lock(mutex_);
  return packagesManager_;
}

std::shared_ptr<TSTilesCacheManager> TSMapsService::tilesCacheManager() const {
  std::lock_guard lock(mutex_);
  return tilesCacheManager_;
}

std::shared_ptr<TSTileAccessService> TSMapsService::tileAccessService() const {
  std::lock_guard lock(mutex_);
  return tileAccessService_;
}
