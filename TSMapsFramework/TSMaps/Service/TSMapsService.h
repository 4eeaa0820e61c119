#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/settings/TSProxySettings.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsInitSettings.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsVersioningManager.h"
#include "TSMapsFramework/TSMaps/Service/TSOfflinePackagesManager.h"
#include "TSMapsFramework/TSMaps/Service/TSTileAccessService.h"
#include "TSMapsFramework/TSMaps/Service/TSTilesCacheManager.h"
#include "platform/notifications/ObserverToken.h"

// The map kit's entry point. The application starts the kit once at launch: the resource
// bundle and the map style are checked, the engine is started with the kit's record for
// the device and configured, and the managers are made. They are null before.
class TSMapsService {
 public:
  TSMapsService() = default;
  TSMapsService(const TSMapsService&) = delete;
  TSMapsService& operator=(const TSMapsService&) = delete;

  static TSMapsService& sharedInstance();

  // Starts the kit; only the first call in the process that gets through does anything,
  // whatever the arguments of later ones. Null settings mean
  // TSMapsInitSettings::mapsInitSettings(). Throws TSKitException, having started
  // nothing, when "TSMaps.bundle" is missing, its version does not begin with "2.5" or
  // the map style's file does not exist; a later call then tries again.
  void initializeTSMapsWithAPIKey(std::optional<std::string> apiKey,
                                  std::shared_ptr<const TSMapsInitSettings> settings);
  bool isStarted() const;

  // A copy of the key given at start-up; nullopt before start-up or when none was given.
  std::optional<std::string> apiKey() const;
  // "2.5.1" once started.
  std::optional<std::string> frameworkVersion() const;
  // The published manager (not TSMapsVersioningManager::mapsVersioningManager(), which
  // makes an unregistered one).
  std::shared_ptr<TSMapsVersioningManager> mapsVersioningManager() const;
  std::shared_ptr<TSOfflinePackagesManager> packagesManager() const;
  std::shared_ptr<TSTilesCacheManager> tilesCacheManager() const;
  std::shared_ptr<TSTileAccessService> tileAccessService() const;

  // 0 while the engine is online, 1 offline.
  long connectivityMode() const;
  // 0 takes the engine online, 1 offline; other values change nothing but are logged.
  void setConnectivityMode(long mode);
  std::shared_ptr<TSProxySettings> proxySettings() const;
  // The engine's requests go through the proxy from now on; none switches both kinds off.
  void setProxySettings(std::shared_ptr<TSProxySettings> settings);

  // At application termination: takes the engine down.
  void applicationWillTerminate();

 private:
  void startUp(std::optional<std::string> apiKey, const TSMapsInitSettings& settings);

  std::once_flag started_;
  mutable std::mutex mutex_;
  std::optional<std::string> apiKey_;
  std::optional<std::string> frameworkVersion_;
  std::shared_ptr<TSProxySettings> proxySettings_;
  std::shared_ptr<TSMapsVersioningManager> versioningManager_;
  std::shared_ptr<TSOfflinePackagesManager> packagesManager_;
  std::shared_ptr<TSTilesCacheManager> tilesCacheManager_;
  std::shared_ptr<TSTileAccessService> tileAccessService_;
  platform::ObserverToken terminationObserver_;
};
