#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TSMapsFramework/TSMaps/Service/TSMapsInitSettings.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "platform/runloop/MainLoop.h"

// The compiled Monaco version the map view benchmarks draw.
inline constexpr const char* kOfflineKitVersion = "20150413";

// Copies the Monaco version into `bundleRoot`'s caches and starts the kit offline on it; true
// once the kit has taken that version (within a minute). The data folder is YPK_DATA_DIR when
// set, else `builtDataFolder`.
inline bool startKitOffline(const std::filesystem::path& bundleRoot, const char* builtDataFolder) {
  const char* data = std::getenv("YPK_DATA_DIR");
  const std::filesystem::path version =
      std::filesystem::path(data == nullptr ? builtDataFolder : data) / "maps" / "v1" /
      kOfflineKitVersion;
  const std::filesystem::path caches = bundleRoot / "caches";
  std::error_code failed;
  std::filesystem::create_directories(caches / "v1", failed);
  std::filesystem::copy(version, caches / "v1" / kOfflineKitVersion,
                        std::filesystem::copy_options::recursive, failed);
  if (failed) {
    return false;
  }
  auto settings = TSMapsInitSettings::mapsInitSettings();
  settings->setCachesPath(caches.string());
  settings->setConnectivityMode(1);
  TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", settings);
  return platform::MainLoop::runUntil(
      [] {
        const auto versions = TSMapsService::sharedInstance().mapsVersioningManager();
        return versions != nullptr && versions->currentMapVersion() == kOfflineKitVersion;
      },
      std::chrono::seconds(60));
}
