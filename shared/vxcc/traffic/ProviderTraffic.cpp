// The outside provider's traffic: records handed in by the kit, converted on the download
// consumer through the segment dictionary and merged into the flow tiles.

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TrafficDictionaryStored.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/SegmentRecordMerge.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Longest wait for a requested dictionary file; the conversion then goes on without it.
constexpr double kDictionaryWaitSeconds = 10.0;

// Map access caches a tile's dictionary under the level its kind is asked for (1 or 3).
std::string dictionaryPath(MapAccess& access, const TrafficTileEntry& request) {
  // Major flow maps to level 1 and every other kind to level 3. A minor request for tile 1234
  // reads csegExp1234FC3.bin under the current version's path.
  const int level = request.fc == kTrafficFlowMajor ? 1 : 3;
  return access.versionRegistry().getVersionPath(access.currentVersion()) +
         "trafficdictionary/csegExp" + std::to_string(request.tileId) + "FC" +
         std::to_string(level) + ".bin";
}

// Reaches the manager through getInstance, so it does nothing while no manager is running.
void tellManagerDictionaryStored() {
  if (const std::shared_ptr<TrafficManager> manager = TrafficManager::getInstance()) {
    manager->dictionaryFileStored();
  }
}

}  // namespace

// Records are dropped unless the service state is 4 and the tile map loads.
void TrafficManager::setInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info,
                                         const TileBox& area) {
  if (getServiceState() != 4 || !loadTileMap()) {
    return;
  }
  std::vector<uint32_t> tiles;
  if (MapAccess* access = MapAccess::getInstance()) {
    access->getRoadsTree(0).queryMode1(area, 1, tiles);
  }
  std::vector<TrafficTileEntry> wanted;
  for (const uint32_t tileId : tiles) {
    // Each tile is asked for both flow kinds, so n tiles make 2n requests.
    for (const int32_t fc : {kTrafficFlowMajor, kTrafficFlowMinor}) {
      TrafficTileEntry request;
      request.fc = fc;
      request.tileId = static_cast<int32_t>(tileId);
      wanted.push_back(request);
    }
  }
  {
    std::lock_guard lock(requestsMutex_);
    for (const TrafficTileEntry& request : wanted) {
      // A request is added only when no held request is for the same tile, so repeated calls do
      // not grow the list.
      if (std::none_of(displayRequests_.begin(), displayRequests_.end(),
                       [&](const TrafficTileEntry& held) { return held.sameTile(request); })) {
        displayRequests_.push_back(request);
      }
    }
    updateRequestedTiles();
  }
  {
    // The consumer converts from a copy taken under this mutex, so new records never change
    // a conversion under way.
    std::lock_guard lock(providerMutex_);
    // The queue is replaced, not appended to, so a newer call drops tiles an earlier call queued
    // but had not yet converted.
    providerTraffic_ = info;
    providerArea_ = area;
    providerQueue_ = std::move(wanted);
  }
  // The consumer is woken only after both locks are released.
  wakeConsumer();
}

// The flag is set under the mutex before notifying, so a waiter cannot miss it between checking
// the flag and sleeping.
void TrafficManager::dictionaryFileStored() {
  std::lock_guard lock(dictionaryMutex_);
  dictionaryFileArrived_ = true;
  dictionaryReady_.notify_all();
}

void TrafficManager::convertProviderTraffic(const TrafficTileEntry& request,
                                            std::vector<uint32_t>& changedTiles) {
  MapAccess* access = MapAccess::getInstance();
  // Without map access or with version 0, no dictionary path can be built.
  if (access == nullptr || access->currentVersion() == 0) {
    return;
  }
  // The dictionary is made once and kept across conversions.
  if (!dictionary_) {
    dictionary_ = std::make_shared<SegmentDictionary>();
  }
  const std::string path = dictionaryPath(*access, request);
  engineLog(EngineLogModule::TrafficManager, "ss1 %s\n", path.c_str());
  // A file already on disk is loaded without asking for it.
  if (!dictionary_->isLoaded(request) && isRegularFile(path)) {
    dictionary_->loadDictionaryTile(path, request);
  }
  if (!dictionary_->isLoaded(request)) {
    setTrafficDictionaryStoredHook(&tellManagerDictionaryStored);
    {
      std::lock_guard lock(dictionaryMutex_);
      // The flag is cleared before the request is sent. An arrival during the request is then
      // still seen, and an earlier request's arrival cannot end this wait.
      dictionaryFileArrived_ = false;
    }
    TrafficDictionaryRequest ask;
    ask.fc = static_cast<uint8_t>(request.fc);
    ask.tileId = static_cast<uint32_t>(request.tileId);
    access->requestTrafficDictionaryTile(ask);
    {
      std::unique_lock lock(dictionaryMutex_);
      // The wait lasts at most 10 s scaled by pauseScale, so 5 s at 0.5. It ends early on an
      // arrival or a stop, and the predicate also covers spurious wakes.
      dictionaryReady_.wait_for(
          lock, std::chrono::duration<double>(kDictionaryWaitSeconds * timing_.pauseScale),
          [&] { return dictionaryFileArrived_ || stopRequested(); });
    }
    if (stopRequested()) {
      return;
    }
    // The load is tried whether the wait ended by an arrival or by timing out.
    dictionary_->loadDictionaryTile(path, request);
  }

  std::vector<VXInrixTrafficInfo> records;
  {
    std::lock_guard lock(providerMutex_);
    records = providerTraffic_;
  }
  std::vector<TrafficSegmentRecord> converted;
  // Every held record is converted, not only those for this request's tile. The results are
  // gathered, then merged once.
  for (const VXInrixTrafficInfo& info : records) {
    dictionary_->convertCode(info, converted);
  }
  mergeSegmentRecords(converted);
  mergeFlowRecords(converted, changedTiles);
}
