/*
 * Chooses the map version at start-up and handles later version checks through two engine
 * callbacks. startUp registers them, then either sets the version at once when offline or asks the
 * engine for the remote version file when online. setupMapVersion switches the engine to a
 * version, reports it to the delegate on the main queue and requests metadata. File-scope flags
 * make the start-up report run once both the version and the metadata are in, and a mutex keeps
 * the metadata report behind the version's.
 */
#include "TSMapsFramework/TSMaps/Service/TSMapsVersioningManager.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/Service/TSVersionText.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"

namespace {

// Set once start-up has chosen the version in use, and once the engine has reported the
// meta files of that version; neither is ever cleared. Both are set and read on the main
// thread and on engine threads.
std::atomic<bool> versionSetUp{false};
std::atomic<bool> metadataReady{false};
// Only the first metadata report of the process is handled.
std::atomic<bool> metadataReportTaken{false};

// The engine may report the meta files while start-up still chooses the version (the
// switch itself fetches them): that report is held until the version's own reports are
// on the main queue, so the host hears of the version first.
std::mutex& metadataReportMutex() {
  // Heap-allocated and never deleted, so it outlives static destruction at process exit.
  static auto* mutex = new std::mutex();
  return *mutex;
}
bool versionAnnounced = false;     // under metadataReportMutex()
bool metadataReportHeld = false;   // under metadataReportMutex()

// Null before TSMapsService publishes its managers, so each caller below checks the result.
std::shared_ptr<TSMapsVersioningManager> publishedManager() {
  return TSMapsService::sharedInstance().mapsVersioningManager();
}

// Posts on the main queue after the task's log line.
void postOnMainQueue(const char* logLine, const char* name) {
  // logLine and name are captured as raw pointers. Every caller passes string literals, which live
  // for the whole program.
  platform::mainQueue().async([logLine, name] {
    tsLog(TSLogLevelDebug, "%s", logLine);
    platform::NotificationCenter::defaultCenter().post(name);
  });
}

void postVersionFileDownloaded() {
  postOnMainQueue("Sending successfull version file download callback at app startup.",
                  "VersionFileDownloadSuccessNotification");
}

// Start-up's report is made once, by whichever of its two halves (the version set up,
// the metadata reported) comes in second; later version checks report every time.
std::atomic<bool> startupCheckEnded{false};
std::atomic<bool> startupReported{false};

// Returns true for exactly one caller once both flags are set: the exchange hands the report to
// whoever flips startupReported first.
bool takeStartupReport() {
  return versionSetUp.load() && metadataReady.load() && !startupReported.exchange(true);
}

void reportAfterVersionCheck() {
  // The first call returns unless it can take the start-up report; later calls skip the test and
  // report. Example: the version check ends before the metadata arrives, so takeStartupReport sees
  // metadataReady false. This call then returns, and postMetadataReport makes the report later.
  if (!startupCheckEnded.exchange(true) && !takeStartupReport()) {
    return;
  }
  TSMapsVersioningManager::checkForAvailableVersions();
}

// Slot 5: the engine's version check ended, on the engine thread that ended it.
void onVersionCheckEnded() {
  // Only statuses 0, -1 and -2 set up a version. Status 1 and any other value change no state.
  switch (VX_UpdateMapVersionStatus()) {
    case 1:
      tsLog(TSLogLevelDebug, "VX_UpdateMapVersion callback (app startup) status 1");
      break;
    case 0:
      tsLog(TSLogLevelDebug,
            "VX_UpdateMapVersion callback (app startup) status 0 - map update workflow");
      TSMapsVersioningManager::setupMapVersion(&postVersionFileDownloaded);
      reportAfterVersionCheck();
      break;
    case -1:
      tsLog(TSLogLevelDebug,
            "VX_UpdateMapVersion callback (app startup) status -1, maps are up to date");
      TSMapsVersioningManager::setupMapVersion(&postVersionFileDownloaded);
      reportAfterVersionCheck();
      break;
    case -2:
      tsLog(TSLogLevelDebug, "VX_UpdateMapVersion callback (app startup) status -2, timeout");
      TSMapsVersioningManager::setupMapVersion([] {
        postOnMainQueue("Sending version file download timeout callback at app startup.",
                        "VersionFileDownloadTimeOutNotification");
      });
      // Start-up's report then waits for the metadata; a later check reports itself.
      startupCheckEnded.store(true);
      break;
    default:
      break;
  }
}

void postMetadataReport() {
  // On the main queue the notification and delegate report go out before metadataReady is set. Any
  // availability check therefore follows the host hearing of the metadata.
  platform::mainQueue().async([] {
    tsLog(TSLogLevelDebug, "Sending map metadata callback.");
    platform::NotificationCenter::defaultCenter().post("NotificationMapInitDataDownloaded");
    if (const auto manager = publishedManager()) {
      manager->withDelegate([&](TSMapVersioningDelegate& delegate) {
        delegate.mapsVersioningManagerLoadedMetadata(*manager);
      });
    }
    metadataReady.store(true);
    if (takeStartupReport()) {
      TSMapsVersioningManager::checkForAvailableVersions();
    }
  });
}

// Slot 11: the meta files of the version in use are present.
void onMetadataReady(int) {
  // The exchange lets exactly one report through, even if the engine calls this slot again or from
  // several threads.
  if (metadataReportTaken.exchange(true)) {
    return;
  }
  {
    std::lock_guard lock(metadataReportMutex());
    // The check and the hold happen under the same lock as releaseMetadataReport's update. A
    // report is therefore either posted here or held and released there, never dropped.
    if (!versionAnnounced) {
      metadataReportHeld = true;
      return;
    }
  }
  postMetadataReport();
}

// Marks the version's reports as posted and posts a metadata report held until then.
void releaseMetadataReport() {
  bool held = false;
  {
    std::lock_guard lock(metadataReportMutex());
    versionAnnounced = true;
    held = std::exchange(metadataReportHeld, false);
  }
  if (held) {
    postMetadataReport();
  }
}

std::string arrayDescription(const std::vector<std::shared_ptr<TSVersionInformation>>& versions) {
  std::string text = "(\n";
  for (std::size_t i = 0; i < versions.size(); ++i) {
    text += "    " + versions[i]->description() + (i + 1 < versions.size() ? ",\n" : "\n");
  }
  return text + ")";
}

}  // namespace

std::shared_ptr<TSMapsVersioningManager> TSMapsVersioningManager::mapsVersioningManager() {
  // Not published in TSMapsService, so the engine-callback reports in this file go to the
  // published manager's delegate, not to this one's.
  return std::make_shared<TSMapsVersioningManager>();
}

TSMapsVersioningManager::TSMapsVersioningManager(long connectivityMode)
    : connectivityMode_(connectivityMode) {}

void TSMapsVersioningManager::startUp() {
  // Both callbacks are registered before any version request, so the engine's first report has
  // somewhere to go.
  VX_SetMetadataIsReadyCallback(&onMetadataReady);
  VX_SetUpdateMapVersionCallback(&onVersionCheckEnded);
  // Offline, the version is chosen at once from what is local or already listed. Online, the
  // engine first fetches the version file, and onVersionCheckEnded carries on from there.
  if (TSMapsService::sharedInstance().connectivityMode() != 0) {
    setupMapVersion();
  } else {
    VX_UpdateMapVersion(versionFileDownloadTimeOut());
  }
}

void TSMapsVersioningManager::setDelegate(TSMapVersioningDelegate* delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = delegate;
}

TSMapVersioningDelegate* TSMapsVersioningManager::delegate() const {
  std::lock_guard lock(delegateMutex_);
  return delegate_;
}

std::string TSMapsVersioningManager::currentMapVersion() const {
  return versionText(VX_GetLocalMapVersion());
}

std::vector<std::string> TSMapsVersioningManager::localMapVersions() const {
  std::vector<int> versions;
  VX_GetLocalMapVersionList(versions);
  std::vector<std::string> texts;
  texts.reserve(versions.size());
  for (const int version : versions) {
    texts.push_back(versionText(version));
  }
  return texts;
}

std::vector<std::shared_ptr<TSVersionInformation>> TSMapsVersioningManager::availableMapVersions()
    const {
  std::vector<MapVersionRecord> records;
  VX_GetRemoteMapVersionList(records);
  std::vector<std::shared_ptr<TSVersionInformation>> versions;
  versions.reserve(records.size());
  for (const MapVersionRecord& record : records) {
    auto information = TSVersionInformation::versionInformation();
    information->setVersion(std::to_string(record.version));
    information->setMinimumRevision(std::to_string(record.minimumRevision));
    information->setBaseURL(record.baseURL);
    information->setRouterServiceName(record.routerServiceName);
    information->setRouterVersion(record.routerVersion);
    information->setNameBrowserServiceName(record.nameBrowserServiceName);
    information->setNameBrowserVersion(record.nameBrowserVersion);
    information->setTrafficService(record.trafficService);
    information->setIncidentsServer(record.incidentsServer);
    versions.push_back(std::move(information));
  }
  if (TSLogger::sharedInstance().isEnabled()) {
    tsLog(TSLogLevelDebug, "MapVersionList returned:\n%s", arrayDescription(versions).c_str());
  }
  return versions;
}

int TSMapsVersioningManager::metaDataDownloadedStatus() const {
  // Passes the engine's status through for 0, 1 and 2, and returns -1 for anything else.
  switch (VX_MetadataStatus(0)) {
    case 2:
      tsLog(TSLogLevelDebug, "isMetaDataDownloaded called - meta files download in progress");
      return 2;
    case 1:
      tsLog(TSLogLevelDebug,
            "isMetaDataDownloaded called - meta files for the current version were downloaded");
      return 1;
    case 0:
      tsLog(TSLogLevelDebug, "isMetaDataDownloaded called - meta files doesn't exist");
      return 0;
    default:
      return -1;
  }
}

bool TSMapsVersioningManager::updateToVersion(const std::string& version) {
  const uint32_t number = versionNumberOfText(version);
  tsLog(TSLogLevelDebug, "Updating to version:%s", version.c_str());
  // The switch result is returned, but older local versions are deleted in the background either
  // way.
  const bool switched = VX_UpdateToVersion(static_cast<int>(number));
  deleteLocalMapVersions();
  return switched;
}

void TSMapsVersioningManager::deleteLocalMapVersions() {
  // The current version is read inside the task, so it is the version in use when the task runs,
  // not when it was queued.
  platform::globalQueue(platform::QueuePriority::Low).async([] {
    std::vector<int> versions;
    VX_GetLocalMapVersionList(versions);
    const int current = VX_GetLocalMapVersion();
    for (const int version : versions) {
      if (version == current) {
        tsLog(TSLogLevelDebug, "deleteLocalMapVersions - The current version %s",
              versionText(version).c_str());
      } else {
        VX_DeleteMapVersion(version);
        tsLog(TSLogLevelDebug, "deleteLocalMapVersions - VX_DeleteMapVersion called for %s",
              versionText(version).c_str());
      }
    }
  });
}

void TSMapsVersioningManager::checkNewVersion() {
  VX_UpdateMapVersion(versionFileDownloadTimeOut());
}

void TSMapsVersioningManager::setupMapVersion(void (*announce)()) {
  // A nonzero local version is selected again. For 0 the first remote record's version is taken;
  // with no records nothing is switched and versionText(0) is reported.
  int version = VX_GetLocalMapVersion();
  if (version != 0) {
    VX_UpdateToVersion(version);
    tsLog(TSLogLevelDebug, "Updating to version:%s", versionText(version).c_str());
  } else {
    std::vector<MapVersionRecord> records;
    VX_GetRemoteMapVersionList(records);
    if (!records.empty()) {
      version = static_cast<int>(records.front().version);
      VX_UpdateToVersion(version);
      tsLog(TSLogLevelDebug, "Updating to version:%s", versionText(version).c_str());
    }
  }
  // Set before the delegate report, the announcement and the metadata release, so a metadata
  // report released below already sees it.
  versionSetUp.store(true);
  platform::mainQueue().async([version] {
    if (const auto manager = publishedManager()) {
      manager->withDelegate([&](TSMapVersioningDelegate& delegate) {
        delegate.mapsVersioningManagerLoadedWithMapVersion(*manager, versionText(version));
      });
    }
  });
  // The announcers passed in post on the main queue, after the version report queued just above.
  if (announce != nullptr) {
    announce();
  }
  // Released only after the version report and the announcement are queued, which keeps the
  // metadata report behind both on the main queue.
  releaseMetadataReport();
  VX_DownloadMetadata(0);
}

void TSMapsVersioningManager::checkForAvailableVersions() {
  // Does nothing until both the version and the metadata are in, whichever path calls it.
  if (!versionSetUp.load() || !metadataReady.load()) {
    return;
  }
  postOnMainQueue("Sending library intialized notification.", "LibraryInitializedNotification");
  const auto manager = publishedManager();
  if (manager == nullptr) {
    return;
  }
  const std::string current = manager->currentMapVersion();
  // With no remote list the newest equals the current version, so no new-version report is made.
  // Otherwise the first remote entry is taken as the newest.
  std::string newest = current;
  const auto available = manager->availableMapVersions();
  if (!available.empty()) {
    newest = available.front()->version();
  }
  if (isNewerVersion(newest, current)) {
    manager->withDelegate([&](TSMapVersioningDelegate& delegate) {
      delegate.mapsVersioningManagerDetectedNewAvailableMapVersion(*manager, newest, current);
    });
  }
  const auto packages = TSMapsService::sharedInstance().packagesManager();
  if (packages == nullptr) {
    return;
  }
  const auto installed = packages->installedOfflineMapPackages();
  // The package report is made only when at least one package is installed, and it carries the
  // outdated packages alongside.
  if (!installed.empty()) {
    const auto outdated = packages->outdatedOfflineMapPackages();
    manager->withDelegate([&](TSMapVersioningDelegate& delegate) {
      delegate.mapsVersioningManagerLoadedWithOfflinePackages(*manager, installed, outdated);
    });
  }
}
