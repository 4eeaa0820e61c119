/*
 * Starts the map kit once per process and holds what start-up publishes.
 * initializeTSMapsWithAPIKey goes through a once-flag into startUp, which checks resources, gives
 * the engine its start-up record and configures it. startUp then publishes the managers under the
 * object mutex and only then starts the versioning manager. Getters copy published values under
 * the same mutex. Connectivity is read from and written to the engine directly, while proxy
 * changes are both stored and pushed to the engine.
 */
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"

#include <chrono>
#include <filesystem>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSFrameworkVersion.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Search/TSVxeSearchService.h"
#include "TSMapsFramework/TSMaps/Service/TSEngineParameters.h"
#include "platform/application/Application.h"
#include "platform/notifications/NotificationCenter.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/search/VXSearchInterface.h"
#include "shared/vxcc/interface/search/VXTravelGuideInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"

namespace {

// The resource checks of start-up; each failure is raised before anything starts.
void checkResources(const TSMapsInitSettings& settings) {
  if (!openKitResourceBundle()) {
    throw TSAPIUtils::missingBundleException();
  }
  // starts_with makes this a prefix check, so any bundle version that extends the required one is
  // accepted.
  if (!TSAPIUtils::resourceBundleVersion().starts_with(TSAPIUtils::requiredBundleVersion())) {
    throw TSAPIUtils::incorrectBundleException();
  }
  const auto& style = settings.mapStyle();
  if (style == nullptr) {
    throw TSAPIUtils::mapStyleException();
  }
  // The error_code overload is used, so a path that cannot be examined counts as missing instead
  // of throwing a filesystem error.
  const std::filesystem::path file =
      style->resourcesPath() + "/" + style->resourcesFolderName() + "/" + style->styleFileName();
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    throw TSAPIUtils::mapStyleException();
  }
}

}  // namespace

TSMapsService& TSMapsService::sharedInstance() {
  static TSMapsService service;
  return service;
}

void TSMapsService::initializeTSMapsWithAPIKey(std::optional<std::string> apiKey,
                                               std::shared_ptr<const TSMapsInitSettings> settings) {
  // Concurrent first calls wait for the one that runs the start-up; one that throws
  // leaves the guard open.
  std::call_once(started_, [&] {
    if (settings == nullptr) {
      // This rebinds the by-value parameter to fresh defaults; the caller's pointer is left
      // untouched.
      settings = TSMapsInitSettings::mapsInitSettings();
    }
    startUp(std::move(apiKey), *settings);
  });
}

void TSMapsService::startUp(std::optional<std::string> apiKey, const TSMapsInitSettings& settings) {
  // Resource checks run first, so a thrown exception leaves the engine, the search service and the
  // cached style untouched.
  checkResources(settings);
  const VXInitParameters parameters = engineParametersForSettings(settings);
  TSVxeSearchService::sharedInstance().setMapDetailLevel(
      static_cast<int>(settings.mapDetailLevel()));
  // The shared maps cache keeps its own style object. Its three path fields are overwritten from
  // the settings' style, which checkResources has proved non-null.
  const auto& cachedStyle = TSAPIUtils::sharedInstance().mapsCache()->mapViewStyle();
  cachedStyle->setResourcesPath(settings.mapStyle()->resourcesPath());
  cachedStyle->setResourcesFolderName(settings.mapStyle()->resourcesFolderName());
  cachedStyle->setStyleFileName(settings.mapStyle()->styleFileName());
  TSAPIUtils::sharedInstance().setMapDetailLevel(settings.mapDetailLevel());
  VX_logUndefinedMetadata(settings.showConsoleLogs() ? 1 : 0);

  // Only VX_Initialize and the two floating-car-data calls fall inside the span logged as
  // InitializeTime.
  const auto startTime = std::chrono::steady_clock::now();
  {
    // Each write to shared state takes the mutex briefly and releases it before the engine calls.
    // Readers on other threads are therefore not held up by engine start-up.
    std::lock_guard lock(mutex_);
    apiKey_ = std::move(apiKey);
  }
  VX_Initialize(parameters);
  VX_SetFcdParameters(TSUtils::FCDParamsforBuild());
  VX_EnableFcd(1);
  tsLog(TSLogLevelDebug, "Benchmark InitializeTime:%f",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count());
  VX_SetSearchFromFiles(TSUtils::recommandedOnboardNBSearch() ? 1 : 0);
  const std::string travelGuideAddress =
      "http://" + TSServiceHosts::current().travelGuideHost + "/130625/";
  VX_SetWikiTravelURL(travelGuideAddress.c_str());
  VX_SetCacheLimit(TSUtils::tileCacheSizeForDetailLevel(TSUtils::recommandedCacheLevelForDevice()));
  VX_SetInternationalization(3, 1, 0, 1);
  VX_SetPOIViewState(1, 1, 1);
  {
    std::lock_guard lock(mutex_);
    frameworkVersion_ = kTSFrameworkVersion;
  }
  // Connectivity mode 0 starts the engine online; any other value starts it offline.
  VX_SetOnLine(settings.connectivityMode() == 0 ? 1 : 0);
  VX_SetRequestParameters(TSUtils::vxRequestParameters());

  // Every manager is published before the versioning manager starts its work, whose
  // reports reach the others through this service.
  auto versioningManager = std::make_shared<TSMapsVersioningManager>(settings.connectivityMode());
  auto tilesCacheManager = std::make_shared<TSTilesCacheManager>();
  auto packagesManager = std::make_shared<TSOfflinePackagesManager>();
  auto tileAccessService = TSTileAccessService::tileAccessService();
  {
    std::lock_guard lock(mutex_);
    versioningManager_ = versioningManager;
    tilesCacheManager_ = std::move(tilesCacheManager);
    packagesManager_ = std::move(packagesManager);
    tileAccessService_ = std::move(tileAccessService);
  }
  versioningManager->startUp();

  // The returned token is kept in terminationObserver_ under the mutex. At termination the
  // observer finalises the engine through applicationWillTerminate.
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      platform::Application::kWillTerminateNotification,
      [this](const platform::Notification&) { applicationWillTerminate(); });
  std::lock_guard lock(mutex_);
  terminationObserver_ = std::move(observer);
}

bool TSMapsService::isStarted() const {
  // Start-up counts as done once the versioning manager is published. That happens after the
  // engine is initialised and configured, but before that manager's own startUp runs.
  return mapsVersioningManager() != nullptr;
}

std::optional<std::string> TSMapsService::apiKey() const {
  std::lock_guard lock(mutex_);
  return apiKey_;
}

std::optional<std::string> TSMapsService::frameworkVersion() const {
  std::lock_guard lock(mutex_);
  return frameworkVersion_;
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

long TSMapsService::connectivityMode() const {
  // Reads the engine's state, not the settings, so it reflects any later setConnectivityMode.
  return VX_GetOnLine() ? 0 : 1;
}

void TSMapsService::setConnectivityMode(long mode) {
  if (mode == 1) {
    VX_SetOnLine(0);
  } else if (mode == 0) {
    VX_SetOnLine(1);
  }
  tsLog(TSLogLevelDebug, "Setting connectivity mode:%ld", mode);
}

std::shared_ptr<TSProxySettings> TSMapsService::proxySettings() const {
  std::lock_guard lock(mutex_);
  return proxySettings_;
}

void TSMapsService::setProxySettings(std::shared_ptr<TSProxySettings> settings) {
  {
    std::lock_guard lock(mutex_);
    // The stored pointer is shared with the caller. Later changes to that object show in
    // proxySettings(), but the engine only received the record converted here.
    proxySettings_ = settings;
  }
  tsLog(TSLogLevelDebug, "Set proxy settings to:%s",
        settings != nullptr ? settings->description().c_str() : "(null)");
  // The converted proxy is forced enabled, whatever the settings hold.
  if (settings != nullptr) {
    VXConnectionProxy proxy = TSUtils::vxConnectionProxyForTSProxySettings(*settings);
    proxy.enabled = true;
    VX_SetProxy(proxy);
  } else {
    VX_EnableProxy(VXConnectionProxy::kHttp, 0);
    VX_EnableProxy(VXConnectionProxy::kSocks, 0);
  }
}

void TSMapsService::applicationWillTerminate() {
  tsLog(TSLogLevelDebug, "Application will terminate - calling VX_Finalize");
  // Runs when the will-terminate notification reaches the observer registered in startUp, or
  // whenever the host calls it directly.
  VX_Finalize();
}
