/*
 * Holds the process-wide map access: one instance created under a mutex, eight version slots
 * filled from the current data folder, and the map version list. The constructor registers the
 * terrain callback and then calls openDataFolders. That initialises the registry and runs
 * reloadMapVersions, which resets every slot, reloads the packages and tile cache, points the
 * downloader at the folder and touches the current version's meta items. The version list is read
 * under versionListMutex_; a fetched list is written to a temporary file and moved over the local
 * one under that mutex.
 */
#include "shared/vxcc/data/access/MapAccess.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

// Never destroyed: engine threads and exit-time finalisation may still reach it.
std::atomic<MapAccess*> engineInstance{nullptr};
std::mutex& creationMutex() {
  // The heap mutex is never freed, so it stays usable during static destruction.
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

}  // namespace

void MapAccess::migrateDataFolders(const VXInitParameters& parameters) {
  for (const std::string& folder : parameters.dataPaths) {
    if (!folder.empty()) {
      migrateLegacyDataLayout(ensureTrailingSlash(folder));
    }
  }
}

MapAccess* MapAccess::createInstance(const VXInitParameters& parameters,
                                     uint32_t textCacheCapacity) {
  std::lock_guard guard(creationMutex());
  // A second call returns the first instance and ignores its parameters.
  if (MapAccess* existing = engineInstance.load()) {
    return existing;
  }
  auto* created =
      new MapAccess(parameters, textCacheCapacity, MapVersionRegistry::engineInstance());
  engineInstance.store(created);
  return created;
}

MapAccess* MapAccess::getInstance() {
  return engineInstance.load();
}

MapAccess::MapAccess(const VXInitParameters& parameters, uint32_t textCacheCapacity,
                     MapVersionRegistry& registry)
    : registry_(registry),
      serverBase_(parameters.mapServerUrl + "v1/"),
      textCache_(textCacheCapacity),
      packageManager_(registry, [this] { return slotVersions(); }),
      tileCache_(registry, [this] { return slotVersions(); }) {
  // A tile the heights remember as missing is looked for again once it is in place.
  tileDownloader_.setTerrainInstalledCallback(
      [this](uint32_t tileId) { elevationManager_.tileInstalled(tileId); });
  openDataFolders(parameters);
}

void MapAccess::openDataFolders(const VXInitParameters& parameters) {
  registry_.init(parameters.mapVersionFileName, parameters);
  reloadMapVersions();
}

void MapAccess::reloadMapVersions() {
  const std::string folder = registry_.getCurrentDataFolder();
  registry_.seedVersionFile();
  readMapVersionList();
  const std::vector<uint32_t> versions =
      folder.empty() ? std::vector<uint32_t>() : MapVersionRegistry::listVersionFolders(folder);
  // At most kSlotCount versions are kept; the rest of the listed folders are ignored.
  slotCount_ = static_cast<int>(std::min(versions.size(), kSlotCount));
  for (std::size_t index = 0; index < kSlotCount; ++index) {
    MapVersionSlot& slot = slots_[index];
    {
      // Each slot is reset under its load mutex, so a loader never sees a half-cleared slot.
      std::lock_guard guard(slot.loadMutex);
      // Slots past the loaded count get version 0, which slotVersion and the getters treat as
      // empty.
      slot.version = index < static_cast<std::size_t>(slotCount_) ? versions[index] : 0;
      for (std::atomic<bool>& loaded : slot.loaded) {
        loaded.store(false, std::memory_order_release);
      }
      slot.roadsTree.clear();
      slot.shapesTree.clear();
      slot.poisTree.clear();
      slot.attributes = {};
      slot.bikeAttributes = {};
    }
    if (slot.version != 0) {
      registry_.copyVersionToDataFolders(slot.version);
    }
  }
  if (slotCount_ != 0) {
    // Only the newest version, slot 0, gets its folders created.
    registry_.createVersionFolders(slots_[0].version);
  }
  packageManager_.reloadAll();
  tileCache_.reload();
  // The downloader's folders are set before the meta getters below, so any missing file they
  // request goes to the new folder.
  tileDownloader_.setFolders(serverBase_, folder);
  // The current version's meta files are loaded, or requested, at once.
  getRoadsTree(0);
  getShapesTree(0);
  getPoisTree(0);
  getAttributes(0);
  getBikeAttributes(0);
  elevationManager_.init(folder, this);
}

std::vector<uint32_t> MapAccess::slotVersions() const {
  // Copies the versions out, for the package manager and tile cache callbacks.
  std::vector<uint32_t> versions(kSlotCount);
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    versions[slot] = slots_[slot].version;
  }
  return versions;
}

void MapAccess::setServerBase(const std::string& serverBase) {
  serverBase_ = serverBase;
  tileDownloader_.setFolders(serverBase_, registry_.getCurrentDataFolder());
}

void MapAccess::readMapVersionList() {
  const std::string folder = registry_.getCurrentDataFolder();
  if (folder.empty()) {
    return;
  }
  const std::string path = folder + registry_.getVersionFileName();
  std::lock_guard guard(versionListMutex_);
  // An unreadable or empty file keeps the list as it was.
  readMapVersionListFile(path, versionList_);
}

namespace {

constexpr std::size_t kVersionPrefixLength = 8;
constexpr int kListRequestAttempts = 2;

// The service's newest version: the number at the very start of its list, 0 when none.
uint32_t leadingVersion(const uint8_t* body) {
  // The buffer has one more byte than is copied and is zero-filled, so the copy stays terminated.
  // Example: a body starting "123\nabcd" scans as 123; a body starting with a non-digit gives 0.
  char prefix[kVersionPrefixLength + 1] = {};
  std::memcpy(prefix, body, kVersionPrefixLength);
  unsigned version = 0;
  return std::sscanf(prefix, "%u", &version) == 1 ? version : 0;
}

bool writeWholeBody(const std::string& path, const uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(data, 1, size, file) == size;
  // The file is closed even after a short write, and the result is true only when both the write
  // and the close succeeded.
  return std::fclose(file) == 0 && written;
}

}  // namespace

bool MapAccess::downloadMapVersionList() {
  bool stored = false;
  // When offline nothing is fetched, but the local list is still re-read below.
  if (tessara::HTTP::HttpManager::getInstance().isOnline()) {
    stored = fetchNewerMapVersionList();
  }
  readMapVersionList();
  return stored;
}

bool MapAccess::fetchNewerMapVersionList() {
  const std::string folder = registry_.getCurrentDataFolder();
  if (folder.empty()) {
    return false;
  }
  std::string url = serverBase_ + registry_.getVersionFileName();
  const std::string parameters = ServerSettings::getRequestParameters();
  if (!parameters.empty()) {
    url += "?" + parameters;
  }
  MemoryStream body(4096);
  CappedSink capped(body, DecodeLimits::kMapVersionListBytes);
  tessara::HTTP::HttpRequest request(kListRequestAttempts);
  request.consumer = &capped;
  if (!request.execute(url, std::string()) || capped.overLimit() ||
      body.size() < kVersionPrefixLength) {
    return false;
  }
  const std::string localPath = folder + registry_.getVersionFileName();
  // The list is stored only when it names a newer version than slot 0, or when no local list
  // exists. With slot 0 empty, currentVersion is 0, so any non-zero leading version is stored.
  if (currentVersion() >= leadingVersion(body.start()) && isRegularFile(localPath)) {
    return false;
  }
  const std::string temporary = localPath + ".tmp";
  if (!writeWholeBody(temporary, body.start(), body.size())) {
    return false;
  }
  // The move holds the same mutex that readMapVersionList takes, so a read never meets a
  // half-replaced file.
  std::lock_guard guard(versionListMutex_);
  return moveFile(temporary, localPath);
}

bool MapAccess::hasMapVersionList() {
  std::lock_guard guard(versionListMutex_);
  return !versionList_.empty();
}

bool MapAccess::getMapVersionInfo(std::size_t slot, MapVersionRecord& record) {
  // The check and the read take the mutex separately. The slot bound below uses the loaded count,
  // not kSlotCount.
  if (!hasMapVersionList()) {
    readMapVersionList();
  }
  std::lock_guard guard(versionListMutex_);
  if (slot >= static_cast<std::size_t>(slotCount_) || versionList_.empty()) {
    return false;
  }
  for (const MapVersionRecord& candidate : versionList_) {
    if (candidate.version == slots_[slot].version) {
      record = candidate;
      return true;
    }
  }
  return false;
}

int MapAccess::lookupMapVersionRecord(uint32_t version, MapVersionRecord& record) {
  std::lock_guard guard(versionListMutex_);
  for (std::size_t index = 0; index < versionList_.size(); ++index) {
    const MapVersionRecord& candidate = versionList_[index];
    if (candidate.version != version) {
      continue;
    }
    // The first record of the version decides the answer; a later record of the same version is
    // not looked at.
    if (candidate.minimumRevision > getEngineBuildNumber()) {
      return -1;
    }
    record = candidate;
    return static_cast<int>(index);
  }
  return -1;
}

std::vector<MapVersionRecord> MapAccess::mapVersionList() {
  std::lock_guard guard(versionListMutex_);
  return versionList_;
}

uint32_t MapAccess::slotVersion(std::size_t slot) const {
  // Slots at or past kSlotCount answer 0. Slots past the loaded count hold 0 since the last
  // reload.
  return slot < kSlotCount ? slots_[slot].version.load() : 0;
}
