#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Service/TSMapsInitSettings.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsVersioningManager.h"
#include "TSMapsFramework/TSMaps/Service/TSOfflinePackagesManager.h"
#include "TSMapsFramework/TSMaps/Service/TSTileAccessService.h"
#include "TSMapsFramework/TSMaps/Service/TSTilesCacheManager.h"

// The map kit's entry point. The application starts the kit once at launch; the
// managers exist from then on and are null before.
class TSMapsService {
 public:
  TSMapsService() = default;
  TSMapsService(const TSMapsService&) = delete;
  TSMapsService& operator=(const TSMapsService&) = delete;

  static TSMapsService& sharedInstance();

  // Starts the kit; only the first call in the process does anything, whatever the
  // arguments of later ones. Null settings mean TSMapsInitSettings::mapsInitSettings().
  void initializeTSMapsWithAPIKey(std::optional<std::string> apiKey,
                                  std::shared_ptr<const TSMapsInitSettings> settings);
  bool isStarted() const;

  // A copy of the key given at start-up; nullopt before start-up or when none was given.
  std::optional<std::string> apiKey() const;
  std::shared_ptr<TSMapsVersioningManager> mapsVersioningManager() const;
  std::shared_ptr<TSOfflinePackagesManager> packagesManager() const;
  std::shared_ptr<TSTilesCacheManager> tilesCacheManager() const;
  std::shared_ptr<TSTileAccessService> tileAccessService() const;

 private:
  std::once_flag started_;
  mutable std::mutex mutex_;
  std::optional<std::string> apiKey_;
  std::shared_ptr<TSMapsVersioningManager> versioningManager_;
  std::shared_ptr<TSOfflinePackagesManager> packagesManager_;
  std::shared_ptr<TSTilesCacheManager> tilesCacheManager_;
  std::shared_ptr<TSTileAccessService> tileAccessService_;
};
