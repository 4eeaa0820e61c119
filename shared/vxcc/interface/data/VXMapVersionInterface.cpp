/*
 * Implements the map version calls. Version checks and metadata downloads are handed to the
 * version checker and to map access's tile downloader. Switches and deletions run under
 * mapDataMutex and go through reloadMapVersionsStopped, which stops every reader of the version
 * slots, runs one step, re-reads the slots and restarts rendering and matching. When a switch
 * leaves the requested version current, applyServiceAddresses points the route server, usage
 * reporter, route manager and online search at that record's addresses. Deletion reuses the switch
 * path with the old folders listed, so they are renamed while nothing reads them.
 */
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/versions/VersionFolderCleanup.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/MapVersionCheck.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/state/MapDataMutex.h"
#include "shared/vxcc/state/VXEngineState.h"

void reloadMapVersionsStopped(VXEngineState& state, const std::function<void()>& whileStopped) {
  if (state.renderer != nullptr) {
    state.renderer->destroyVisibleTiles();
  }
  if (state.routeManager != nullptr) {
    state.routeManager->cancelForMapUpdate();
  }
  if (state.mapSearch != nullptr) {
    state.mapSearch->initialised.store(false);
    state.mapSearch->cancelRunning();
    state.mapSearch->clearResults();
  }
  if (state.matcher != nullptr) {
    // The flag changes only while the matcher's own lock is held, so the change cannot interleave
    // with code that holds that lock.
    std::lock_guard guard(state.matcher->matcherLock());
    state.matcher->roadDataReady = false;
  }
  // An empty function is skipped, as when a package install passes {}.
  if (whileStopped) {
    whileStopped();
  }
  state.mapAccess->reloadMapVersions();
  if (state.matcher != nullptr) {
    std::lock_guard guard(state.matcher->matcherLock());
    state.matcher->roadDataReady = true;
  }
  if (state.renderer != nullptr) {
    // Every render cache is cleared before the visible tiles are rebuilt, so nothing drawn from
    // the old slot contents is reused.
    state.renderer->clearRenderTileCaches(MapRenderer::kAllCaches);
    state.renderer->createVisibleTiles();
  }
}

namespace {

// The named folders get their ".bk" names while every component has let go of map data.
void reloadMapData(VXEngineState& state, uint32_t version,
                   const std::vector<std::string>& deletedFolders) {
  MapVersionRegistry& registry = state.mapAccess->versionRegistry();
  registry.createVersionFolders(version);
  reloadMapVersionsStopped(
      state, [&] { markVersionFoldersDeleted(registry.getCurrentDataFolder(), deletedFolders); });
}

void applyServiceAddresses(VXEngineState& state, const MapVersionRecord& record) {
  ServerSettings::setRouteServerUrl(record.baseURL);
  // The address is read back from ServerSettings after it is set, instead of reusing
  // record.baseURL, so the usage reporter, route manager and search all get the value
  // ServerSettings keeps.
  const std::string routeServerUrl = ServerSettings::getRouteServerUrl();
  UsageReporter::instance().setBaseAddress(routeServerUrl);
  if (state.routeManager != nullptr) {
    state.routeManager->setServerTexts(routeServerUrl, record.routerServiceName,
                                       record.routerVersion);
  }
  if (state.mapSearch != nullptr) {
    OnlinePlaceSearch& online = state.mapSearch->onlineSearch;
    online.baseUrl = routeServerUrl;
    online.serviceName = record.nameBrowserServiceName;
    online.serviceVersion = record.nameBrowserVersion;
    // The indexes are reloaded before the search is marked initialised again, which restarts a
    // search that the reload left stopped.
    state.mapSearch->reloadPackageIndexes();
    state.mapSearch->initialised.store(true);
  }
}

// Under mapDataMutex.
bool switchMapVersionData(VXEngineState& state, uint32_t version,
                          const std::vector<std::string>& deletedFolders) {
  if (state.mapAccess == nullptr) {
    return false;
  }
  MapVersionRecord record;
  // An unknown version fails before any component is stopped; a negative lookup result means no
  // record.
  if (state.mapAccess->lookupMapVersionRecord(version, record) < 0) {
    return false;
  }
  // No reload happens when slots are loaded, the current version is at least the one asked for,
  // and no folders are to be renamed. Asking for 5 while 7 is current therefore reloads nothing
  // and answers true, and the addresses stay those of 7.
  const bool alreadyCurrent = state.mapAccess->slotCount() > 0 &&
                              state.mapAccess->currentVersion() >= version &&
                              deletedFolders.empty();
  if (!alreadyCurrent) {
    reloadMapData(state, version, deletedFolders);
  }
  // This is checked after the reload, because the reload may still leave another version current.
  const bool current = state.mapAccess->currentVersion() == version;
  if (current) {
    applyServiceAddresses(state, record);
  }
  if (!alreadyCurrent) {
    // A redraw is raised whenever a reload ran, even one that failed.
    state.raiseRedraw();
    if (!current) {
      engineLogError(EngineLogModule::Core, "Map version %u did not become current", version);
      return false;
    }
  }
  return true;
}

// Under mapDataMutex.
void deleteMapVersionData(VXEngineState& state, uint32_t version) {
  if (state.mapAccess == nullptr) {
    return;
  }
  const uint32_t current = state.mapAccess->currentVersion();
  const std::string root = state.mapAccess->versionRegistry().getCurrentDataFolder();
  // With no data folder there is nothing to delete.
  if (root.empty()) {
    return;
  }
  const std::vector<std::string> oldFolders = oldVersionFolders(root, current, version);
  if (!oldFolders.empty()) {
    // Passing the current version with a non-empty folder list forces a reload, because the skip
    // needs an empty list, so the old folders are renamed while every component has let go.
    switchMapVersionData(state, current, oldFolders);
  }
  // Runs whether or not anything was renamed, so ".bk" folders left by earlier calls are removed
  // as well.
  removeDeletedVersionFolders(root);
}

// The version a metadata call names: 0 is the current one, and none is 0.
uint32_t metadataVersion(MapAccess& mapAccess, int version) {
  return version == 0 ? mapAccess.currentVersion() : static_cast<uint32_t>(version);
}

}  // namespace

int VX_UpdateMapVersion(int timeoutSeconds) {
  vxApiLog("VX_UpdateMapVersion %d", timeoutSeconds);
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  // Being offline or having no map access also answers 0, the same answer as a pending check, so 0
  // alone does not tell which case occurred.
  if (mapAccess == nullptr || !tessara::HTTP::HttpManager::getInstance().isOnline()) {
    return 0;
  }
  return startNewVersionCheck(*mapAccess, timeoutSeconds);
}

int VX_UpdateMapVersionStatus() {
  vxApiLog("VX_UpdateMapVersionStatus");
  return getNewVersionCheckStatus();
}

int VX_GetLocalMapVersion() {
  vxApiLog("VX_GetLocalMapVersion");
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  return mapAccess != nullptr ? static_cast<int>(mapAccess->currentVersion()) : 0;
}

void VX_GetLocalMapVersionList(std::vector<int>& versions) {
  vxApiLog("VX_GetLocalMapVersionList");
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (mapAccess == nullptr) {
    return;
  }
  // The list is cleared only once map access exists; before that, the caller's entries stay.
  versions.clear();
  for (std::size_t slot = 0; slot < MapAccess::kSlotCount; ++slot) {
    // Empty slots read as version 0 and are left out, so the list holds only loaded versions, in
    // slot order.
    if (const uint32_t version = mapAccess->slotVersion(slot)) {
      versions.push_back(static_cast<int>(version));
    }
  }
}

void VX_GetRemoteMapVersionList(std::vector<MapVersionRecord>& records) {
  vxApiLog("VX_GetRemoteMapVersionList");
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (mapAccess == nullptr) {
    return;
  }
  records.clear();
  // The version list is read on first use and then copied whole into `records`.
  if (!mapAccess->hasMapVersionList()) {
    mapAccess->readMapVersionList();
  }
  records = mapAccess->mapVersionList();
}

bool VX_UpdateToVersion(int version) {
  vxApiLog("VX_UpdateToVersion %d", version);
  VXEngineState& state = VXEngineState::instance();
  std::lock_guard guard(mapDataMutex());
  // Version 0 and negative versions are refused before any state is touched, and so is any call
  // while the engine finalizes.
  if (state.finalizing.load() || version <= 0) {
    return false;
  }
  return switchMapVersionData(state, static_cast<uint32_t>(version), {});
}

void VX_DeleteMapVersion(int version) {
  vxApiLog("VX_DeleteMapVersion %d", version);
  VXEngineState& state = VXEngineState::instance();
  std::lock_guard guard(mapDataMutex());
  if (state.finalizing.load()) {
    return;
  }
  // A negative version names no folder, so only ".bk" folders already there go.
  deleteMapVersionData(state, version < 0 ? UINT32_MAX : static_cast<uint32_t>(version));
}

bool VX_DownloadMetadata(int version) {
  vxApiLog("VX_DownloadMetadata %d", version);
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (mapAccess == nullptr || version < 0) {
    return false;
  }
  const uint32_t target = metadataVersion(*mapAccess, version);
  // Asking for version 0 while no version is current ends here.
  if (target == 0) {
    return false;
  }
  TileDownloader& downloader = mapAccess->tileDownloader();
  // All four downloads are requested for the same version. True means they were requested, not
  // that they finished.
  downloader.downloadMetadata(target);
  downloader.downloadShapeMetadata(target);
  downloader.downloadPOIMetadata(target);
  downloader.downloadVersionMetadata(target);
  return true;
}

int VX_MetadataStatus(int version) {
  vxApiLog("VX_MetadataStatus %d", version);
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (mapAccess == nullptr || version < 0) {
    return -1;
  }
  const uint32_t target = metadataVersion(*mapAccess, version);
  if (target == 0) {
    return -1;
  }
  // -1 covers a negative version and the case where no version is current; every other value comes
  // from the downloader.
  return mapAccess->tileDownloader().getMetadataStatus(target);
}
