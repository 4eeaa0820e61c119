// The map side of the guide service client: the pinned map version, the versioning
// manager's reports and the city's map package download with its installation.

#include <system_error>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/Service/TSVersionText.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/CityInstaller.h"
#include "app/service/XMLParser.h"
#include "app/service/YPKAPI.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTDownloadObjectHelper.h"
#include "platform/files/FileOperations.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"

namespace fs = std::filesystem;

namespace {

// Shared by the cannot-start, cancel, failed-download and failed-install paths, so the user sees
// one wording for all of them.
constexpr const char* kMapIncompleteTitle = "Map download incomplete";
constexpr const char* kMapIncompleteMessage =
    "The app was not able to download the map, please try again later.";

// The running kit's versioning manager.
class KitMapVersions : public MapVersionSource {
 public:
  // Answers "0" when the service has no versioning manager; mapsCheckOlderVersionPresent treats
  // that one-character answer as no version present.
  std::string currentMapVersion() const override {
    const auto manager = TSMapsService::sharedInstance().mapsVersioningManager();
    return manager == nullptr ? "0" : manager->currentMapVersion();
  }
  // Null entries from the manager are skipped, and with no manager the list is empty, so
  // mapsForceUpdate then finds no pinned version and returns.
  std::vector<std::string> availableMapVersions() const override {
    std::vector<std::string> versions;
    if (const auto manager = TSMapsService::sharedInstance().mapsVersioningManager()) {
      for (const auto& information : manager->availableMapVersions()) {
        if (information != nullptr) {
          versions.push_back(information->version());
        }
      }
    }
    return versions;
  }
  // Without a versioning manager the request is dropped without any report.
  void updateToVersion(const std::string& version) override {
    if (const auto manager = TSMapsService::sharedInstance().mapsVersioningManager()) {
      manager->updateToVersion(version);
    }
  }
};

// Every map-stage error shares kYPKErrorDomain; only the code and the text vary.
YPKError mapError(long code, std::string description) {
  return YPKError{kYPKErrorDomain, code, std::move(description)};
}

// The user info gets "object" only for a failure, so an empty user info marks a finished,
// successful map stage; it is posted through the main queue whichever thread ends the stage.
void postMapsEnd(const std::optional<YPKError>& error) {
  platform::UserInfo info;
  if (error) {
    info.emplace("object", *error);
  }
  platform::NotificationCenter::defaultCenter().postOnMainQueue(
      platform::Notification{kInstalledMapsNotification, nullptr, std::move(info)});
}

void showMapUnavailable(const std::string& cityName) {
  YPK2AppDelegate::reportError("The map for " + cityName +
                                   " is not available at the moment. Please try again later "
                                   "or contact support.",
                               "Map unavailable");
}

}  // namespace

// ---- Versions and files

std::shared_ptr<MapVersionSource> YPKAPI::mapVersions() const {
  // A source set through setMapVersionSource wins; otherwise a fresh KitMapVersions is made on
  // each call, which holds no state and reads the shared service each time.
  return mapVersionSource_ != nullptr ? mapVersionSource_ : std::make_shared<KitMapVersions>();
}

void YPKAPI::setMapVersionSource(std::shared_ptr<MapVersionSource> source) {
  mapVersionSource_ = std::move(source);
}

bool YPKAPI::mapsCheckOlderVersionPresent() const {
  const std::string current = mapVersions()->currentMapVersion();
  // Example: "0" has one character and gives false; a version of two or more characters equal to
  // kPinnedMapVersion also gives false; any other gives true.
  return current.size() >= 2 && current != kPinnedMapVersion;
}

void YPKAPI::mapsForceUpdate() {
  const auto versions = mapVersions();
  const auto available = versions->availableMapVersions();
  // The update runs only when the manager offers the pinned version, and then only if
  // isNewerVersion finds it newer than the current one, so a current version at or past the pin is
  // left alone.
  if (std::find(available.begin(), available.end(), kPinnedMapVersion) == available.end()) {
    return;
  }
  // Compared as numbers: as text "9" would sort after "10".
  if (isNewerVersion(kPinnedMapVersion, versions->currentMapVersion())) {
    versions->updateToVersion(kPinnedMapVersion);
  }
}

fs::path YPKAPI::pathToMapsFile() const { return store_.applicationDocumentsPath() / "maps.json"; }

fs::path YPKAPI::pathToCachedMapsFile() const {
  return store_.applicationDocumentsPath() / "mapscached.json";
}

// ---- Versioning manager reports

void YPKAPI::mapsVersioningManagerLoadedMetadata(TSMapsVersioningManager&) {
  TSMapsService::sharedInstance().setConnectivityMode(1);
}

void YPKAPI::mapsVersioningManagerLoadedWithMapVersion(TSMapsVersioningManager&,
                                                       const std::string& version) {
  // On a first start the launch asks for the catalog before the version check has
  // chosen a version, so there is no address yet; the load follows the version here.
  auto* delegate = YPK2AppDelegate::appDelegate();
  // Nothing to do without a delegate, once the catalog has arrived, or while the manager reports
  // "0", the same no-version value KitMapVersions uses.
  if (delegate == nullptr || delegate->mapsCatalogDownloaded() || version == "0") {
    return;
  }
  XMLParser& loader = delegate->catalogLoader();
  // Only a loader that earlier missed its address and is not busy is restarted, so a repeated
  // report never starts a second load alongside the first.
  if (loader.missedAddress() && !loader.isLoading()) {
    loader.downloadAndParseJSON();
  }
}

// ---- The city's map package

void YPKAPI::setPackageInstallHook(std::function<void(const std::string&)> hook) {
  // downloadManagerSaveDownloadHelperToDatabase reads this hook under hookMutex_, so it is swapped
  // under the same lock.
  std::lock_guard lock(hookMutex_);
  packageInstallHook_ = std::move(hook);
}

void YPKAPI::setPackageInstalledHook(std::function<void(const std::string&, int)> hook) {
  packageInstalledHook_ = std::move(hook);
}

void YPKAPI::mapCatalogUnavailableForCity(const std::string& cityId) {
  const auto city = store_.cityWithId(cityId);
  // Falls back to the raw id when the store has no such city.
  showMapUnavailable(city ? textValue(*city, "cityname") : cityId);
  // Posts directly instead of through endMapStage, so no stage state is touched.
  postMapsEnd(mapError(kYPKErrorMapUnavailable, "The map package catalog could not be loaded."));
}

void YPKAPI::downloadMapsForCity(const std::string& cityId) {
  const auto city = store_.cityWithId(cityId);
  const std::string name = city ? textValue(*city, "cityname") : cityId;
  const std::string code = city ? textValue(*city, "citymapcode") : std::string();
  const auto* delegate = YPK2AppDelegate::appDelegate();
  const auto catalog = delegate != nullptr ? delegate->tsMapsObject() : nullptr;
  TSTDownloadManager::Item item;
  // The map code must be a plain path component and a catalog must be loaded; otherwise item stays
  // null and the unavailable path below runs.
  if (platform::isPlainPathComponent(code) && catalog != nullptr) {
    item = TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(
        catalog->packageForCode(code));
  }
  if (item == nullptr) {
    showMapUnavailable(name);
    postMapsEnd(mapError(kYPKErrorMapUnavailable, "No map package for " + name + "."));
    return;
  }
  // Clearing mapInstallAnswer_ and mapRefusal_ here keeps an earlier city's install answer or
  // refusal from deciding this stage's outcome in downloadManagerDidDownloadDownloadHelper.
  downloadCityId_ = cityId;
  mapItem_ = item;
  mapStageRunning_ = true;
  mapInstallAnswer_.reset();
  mapRefusal_.clear();
  // This object is passed for both callback parameters, so the manager's reports come back to the
  // handlers below.
  TSTDownloadManager::sharedInstance().requestDownloads({item}, true, this, this);
}

void YPKAPI::endMapStage(std::optional<YPKError> error) {
  // The guard makes each stage end once; reports arriving after a stop or an earlier failure stop
  // here.
  if (!mapStageRunning_) {
    return;
  }
  mapStageRunning_ = false;
  if (error && mapItem_ != nullptr) {
    // Nothing installs from a failed stage's folder later.
    TSTDownloadManager::cleanupDownloadHelper(*mapItem_);
  }
  mapItem_.reset();
  postMapsEnd(error);
}

void YPKAPI::downloadStopped() {
  // A stop ends the map stage without a report and keeps its partial files, so that a
  // new run of the same city continues them.
  mapStageRunning_ = false;
  mapItem_.reset();
  // A stop also cancels the HTML download.
  cancelHtmlDownload();
}

void YPKAPI::notEnoughDiskSpace() {
  // Each failure handler checks mapStageRunning_ first, so a report after the stage ended shows no
  // second alert.
  if (!mapStageRunning_) {
    return;
  }
  YPK2AppDelegate::reportError(
      "The map could not be downloaded because there is not enough space on the device. Please "
      "make some room and try again.",
      "Not enough space");
  endMapStage(mapError(kYPKErrorMapNoSpace, "Not enough space for the map package."));
}

void YPKAPI::cannotStartDownload() {
  if (!mapStageRunning_) {
    return;
  }
  YPK2AppDelegate::reportError(kMapIncompleteMessage, kMapIncompleteTitle);
  endMapStage(mapError(kYPKErrorMapDownloadFailed, "The map download could not start."));
}

void YPKAPI::didCancelDownload() {
  if (!mapStageRunning_) {
    return;
  }
  YPK2AppDelegate::reportError(kMapIncompleteMessage, kMapIncompleteTitle);
  endMapStage(mapError(kYPKErrorMapDownloadFailed, "The map download was cancelled."));
}

// Both cancel reports funnel into didCancelDownload and share its guard.
void YPKAPI::operationsCancelledByOSDownloadManager(TSTDownloadManager&) { didCancelDownload(); }

void YPKAPI::downloadManagerDidCancelDownloadForDownloadHelper(TSTDownloadManager&, const Item&) {
  didCancelDownload();
}

void YPKAPI::downloadManagerDidUpdateCurrentDownloadProgress(TSTDownloadManager&,
                                                            const std::string&, float,
                                                            const std::string&,
                                                            float overallPercentage,
                                                            const Item&) {
  if (!mapStageRunning_) {
    return;
  }
  // Maps the manager's 0–100 onto 0.5–0.95 of the posted progress; e.g. 40 gives 0.4 × 0.45 + 0.5
  // = 0.68.
  const float progress = overallPercentage / 100.0f * 0.45f + 0.5f;
  platform::NotificationCenter::defaultCenter().post(kDownloadProgressNotification, nullptr,
                                                     platform::UserInfo{{"object", progress}});
}

void YPKAPI::downloadManagerSaveDownloadHelperToDatabase(TSTDownloadManager&, const Item& item) {
  const std::string code = item->getCode().value_or("");
  const fs::path folder = TSTDownloadManager::downloadFolderForDownloadHelper(*item);
  // With no download folder nothing installs and no answer is queued, so a later successful
  // download report ends the stage as not installed.
  if (folder.empty()) {
    return;
  }
  {
    std::lock_guard lock(hookMutex_);
    if (packageInstallHook_) {
      packageInstallHook_(code);
    }
  }
  std::fprintf(stderr, "saveDownloadHelperToDatabase with name: %s\n",
               item->name_en().value_or("").c_str());
  const auto manager = TSMapsService::sharedInstance().packagesManager();
  // -1 stands in for a missing packages manager, so that case also counts as a failed install.
  const int answer = manager == nullptr ? -1 : manager->addOfflineMapPackageNamed(code, folder);
  // Only an answer of 0 removes the downloaded folder; any other answer leaves it in place.
  if (answer == 0) {
    TSTDownloadManager::cleanupDownloadHelper(*item);
  }
  // Queued ahead of the end report, which the manager queues once this returns.
  const std::weak_ptr<bool> alive = alive_;
  platform::mainQueue().async([this, alive, code, answer] {
    // alive_ is captured weakly, so the block does nothing if this YPKAPI is gone when the main
    // queue runs it.
    if (alive.expired()) {
      return;
    }
    // Read by downloadManagerDidDownloadDownloadHelper to choose between success and the
    // not-installed error.
    mapInstallAnswer_ = answer;
    if (answer != 0) {
      YPK2AppDelegate::reportError(kMapIncompleteMessage, kMapIncompleteTitle);
    }
    if (packageInstalledHook_) {
      packageInstalledHook_(code, answer);
    }
  });
}

void YPKAPI::downloadManagerRefusedDownloadHelper(TSTDownloadManager&, const Item& item,
                                                  const std::string& reason) {
  // Refusals for any item other than the current stage's are ignored.
  if (!mapStageRunning_ || item != mapItem_) {
    return;
  }
  YPK2AppDelegate::log("YPKAPI refused the map package " + item->getCode().value_or("") + ": " +
                       reason);
  // Kept only for the error text; the stage ends when the download report arrives.
  mapRefusal_ = reason;
}

void YPKAPI::downloadManagerDidDownloadDownloadHelper(TSTDownloadManager&, const Item&,
                                                      bool success) {
  if (!mapStageRunning_) {
    return;
  }
  if (!success) {
    YPK2AppDelegate::reportError(kMapIncompleteMessage, kMapIncompleteTitle);
    // A recorded refusal reason replaces the generic failure text.
    endMapStage(mapError(kYPKErrorMapDownloadFailed,
                         mapRefusal_.empty() ? "The map download did not succeed."
                                             : "The map package was refused: " + mapRefusal_));
  } else if (mapInstallAnswer_ != 0) {
    // An unset answer also differs from 0: a stage whose save step never ran ends here, with
    // result -1 from value_or.
    YPKError error = mapError(kYPKErrorMapNotInstalled, "The map package did not install.");
    error.userInfo.emplace("result", static_cast<std::int64_t>(mapInstallAnswer_.value_or(-1)));
    endMapStage(std::move(error));
  } else {
    endMapStage(std::nullopt);
  }
}
