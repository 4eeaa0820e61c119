/*
 * Queues map data files with the shared HTTP manager, keeping one pending entry per download name,
 * and installs and announces each file when the manager reports back. request either merges a
 * repeated name into its entry or starts a transfer into a temporary file beside the local path.
 * requestCompleted installs the file, removes the entry, then runs the effects; requestFailed only
 * removes the entry and reports. requestMutex_ guards the pending map and the hooks, and
 * folderMutex_ guards the folders. The manager's queue mutex is always taken after requestMutex_.
 */
#include "shared/vxcc/data/downloads/TileDownloader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpDownloads.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/downloads/DownloadInstall.h"
#include "shared/vxcc/data/downloads/TrafficDictionaryStored.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/cache/TileCache.h"

namespace {

// Every priority that request computes is clamped to this value, so merged bonuses cannot grow
// without bound.
constexpr int kMaxPriority = 1000;
constexpr int kMetaPriority = 1000;
constexpr int kVisibleMapBonus = 100;
// Meta requests carry every component bit, so releaseComponent cancels them only once all eight
// bits have been released.
constexpr uint8_t kAllComponents = 255;
constexpr int kEndlessRetries = -1;
// requestCompleted strips exactly this suffix from the transfer's output path to recover the local
// path, so the two must stay in step.
constexpr const char* kTemporarySuffix = ".tszdownload";
// getMetadataStatus checks all seven files. The five core files are fetched together by
// downloadMetadata, while shapes and pois each have their own request.
constexpr const char* kMetaFiles[] = {"roads",  "attributes", "elevations",    "version.txt",
                                      "shapes", "pois",       "bikeAttributes"};
constexpr const char* kCoreMetaFiles[] = {"roads", "attributes", "elevations", "version.txt",
                                          "bikeAttributes"};
// Slot 34's kind for each tile kind: place, road, shape, and 8 for keys of kind 3.
constexpr int kInterfaceTileKinds[] = {1, 2, 4, 8};

// When set, reportMissingResource prints to standard output instead of writing to the engine log.
std::atomic<bool> logUndefinedMetadata{false};

// These are the kinds that requestMeta sends. Textures, text buckets, tiles, terrain and the
// traffic dictionary are not meta, so they neither continue nor block the metadata chain.
bool isMetaKind(uint32_t kind) {
  switch (kind) {
    case kDownloadRoadsTree:
    case kDownloadShapesTree:
    case kDownloadPoisTree:
    case kDownloadAttributes:
    case kDownloadVersionFile:
    case kDownloadElevations:
    case kDownloadBikeAttributes:
      return true;
    default:
      return false;
  }
}

int tileBasePriority(uint32_t tileKey) {
  // The table is indexed by key & 3, so the index always lies in 0..3. For example, a key of kind
  // 0 starts at 5 and a key of kind 3 starts at 2.
  static constexpr int kByTileKind[] = {5, 4, 3, 2};
  return kByTileKind[tileKey & 3];
}

// This is the starting priority handed to startPackageDownload. releaseComponent also restores it
// while some requesters remain. Kinds not listed get 1.
int basePriority(const DownloadRequest& download) {
  switch (download.kind) {
    case kDownloadWorldTexture:
    case kDownloadShapesTree:
      return 20;
    case kDownloadRoadsTree:
      return 30;
    case kDownloadPoisTree:
      return 40;
    case kDownloadAttributes:
    case kDownloadTextBucket:
    case kDownloadBikeAttributes:
      return 10;
    case kDownloadElevations:
      return 8;
    case kDownloadTile:
      return tileBasePriority(download.tileKey);
    case kDownloadTrafficDictionary:
      return 4;
    default:
      return 1;
  }
}

// For example, 990 plus a visible-map bonus of 100 gives 1000, and a negative sum gives 0.
int clampPriority(int priority) {
  return std::clamp(priority, 0, kMaxPriority);
}

std::string metaName(uint32_t version, const char* file) {
  return std::to_string(version) + "/meta/" + file;
}

// For example, x 12, y 345 and level 3 give "world/x0012y0345l3.hgt". isTerrainPending looks this
// name up as the pending key.
std::string terrainName(int x, int y, int level) {
  char name[64];
  std::snprintf(name, sizeof name, "world/x%04dy%04dl%d.hgt", x, y, level);
  return name;
}

// The level goes in bits 20-25, x in bits 10-19 and y in bits 0-9. For example, level 3, x 12, y
// 345 gives 3145728 + 12288 + 345 = 3158361. Out-of-range values are masked, so x 1025 yields the
// same id as x 1.
uint32_t terrainTileId(int x, int y, int level) {
  return (static_cast<uint32_t>(level) & 0x3F) << 20 | (static_cast<uint32_t>(x) & 0x3FF) << 10 |
         (static_cast<uint32_t>(y) & 0x3FF);
}

// Each meta file is reported missing once per process, whatever the version.
bool firstReportOf(const std::string& suffix) {
  // Both objects are created with new and never destroyed, so static destruction at process exit
  // never leaves a call holding a destroyed mutex or set.
  static std::mutex* mutex = new std::mutex();
  static auto* reported = new std::set<std::string>();
  std::lock_guard lock(*mutex);
  // insert reports true only the first time a given suffix is seen.
  return reported->insert(suffix).second;
}

std::time_t systemTime() {
  return std::time(nullptr);
}

}  // namespace

// The default clock is wall time. Only canDownload reads the clock, to time the need-online delay.
TileDownloader::TileDownloader() : TileDownloader(&systemTime) {}

TileDownloader::TileDownloader(Clock clock) : clock_(std::move(clock)) {}

// The HTTP manager keeps the requests it was given after their owner is gone: it must
// report to nobody from now on, and no report to this downloader may still be running.
TileDownloader::~TileDownloader() {
  // A downloader that never queued a request leaves the manager unstarted.
  if (queuedRequests_.load()) {
    tessara::HTTP::HttpManager::getInstance().detach(this);
  }
}

void TileDownloader::setLogUndefinedMetadata(bool on) {
  logUndefinedMetadata.store(on);
}

void TileDownloader::setFolders(const std::string& baseAddress, const std::string& rootFolder) {
  // The folder is created before the lock is taken. Addresses and paths are later formed as
  // baseAddress_ + name and rootFolder_ + name with no separator inserted between them.
  makeDirRecursive(rootFolder);
  std::lock_guard lock(folderMutex_);
  baseAddress_ = baseAddress;
  rootFolder_ = rootFolder;
}

std::string TileDownloader::rootFolder() {
  std::lock_guard lock(folderMutex_);
  return rootFolder_;
}

void TileDownloader::setNotifyCallback(std::function<void()> hook) {
  std::lock_guard lock(requestMutex_);
  notifyHook_ = std::move(hook);
}

void TileDownloader::setTerrainInstalledCallback(std::function<void(uint32_t tileId)> hook) {
  std::lock_guard lock(requestMutex_);
  terrainInstalledHook_ = std::move(hook);
}

void TileDownloader::setNeedOnlineDelay(uint32_t seconds) {
  std::lock_guard lock(requestMutex_);
  needOnlineDelay_ = seconds;
  // Resetting the recorded refusal restarts the delay: the next offline refusal records its own
  // time first.
  firstRefusal_.reset();
}

// Returns true whenever the manager is online, and going online forgets the recorded refusal.
// Offline with a delay of 0, it simply refuses. With a delay of 30, refusals at 100, 120 and 131
// record 100 and then ask the host at 131 (31 >= 30); the next ask is due at 161.
bool TileDownloader::canDownload() {
  bool askHost = false;
  {
    std::lock_guard lock(requestMutex_);
    if (tessara::HTTP::HttpManager::getInstance().isOnline()) {
      if (needOnlineDelay_ != 0) {
        firstRefusal_.reset();
      }
      return true;
    }
    if (needOnlineDelay_ == 0) {
      return false;
    }
    const std::time_t now = clock_();
    if (!firstRefusal_) {
      firstRefusal_ = now;
      return false;
    }
    if (now - *firstRefusal_ >= static_cast<std::time_t>(needOnlineDelay_)) {
      firstRefusal_ = now;
      askHost = true;
    }
  }
  // Called with no downloader lock held: a host handler may ask for data at once.
  if (askHost) {
    VXCallbackRegistry::instance().invoke<VXNotifyCallback>(kNeedOnlineConnectionSlot);
  }
  return false;
}

void TileDownloader::request(const DownloadRequest& download, int priority) {
  // The bonus applies only when components is exactly 1. For example, priority 5 becomes 105,
  // while a request carrying components 1|2 gets no bonus.
  const int wanted = priority + (download.components == 1 ? kVisibleMapBonus : 0);
  std::shared_ptr<tessara::HTTP::HttpRequest> http;
  {
    std::lock_guard lock(requestMutex_);
    const auto found = pending_.find(download.name);
    if (found != pending_.end()) {
      PendingDownload& entry = found->second;
      // Merging ORs in the bits and clears cancelled, which revives an entry that releaseComponent
      // or cancelTileRequests had cancelled. The priority adds `wanted` to the current value, so
      // 105 queued plus 105 gives 210, while a wanted of 0 sets the priority to 0.
      entry.request.components |= download.components;
      entry.request.notify |= download.notify;
      // The manager's queue mutex is taken inside requestMutex_, the same order used by
      // releaseComponent, cancelTileRequests and pendingState.
      std::lock_guard queue(tessara::HTTP::HttpManager::getInstance().queueMutex());
      entry.http->cancelled = false;
      entry.http->priority =
          static_cast<int16_t>(wanted == 0 ? 0 : clampPriority(entry.http->priority + wanted));
      return;
    }
    std::string address;
    std::string localPath;
    {
      std::lock_guard folders(folderMutex_);
      address = baseAddress_ + download.name;
      localPath = rootFolder_ + download.name;
    }
    // A present file of any non-meta kind is still queued, with done set, so it goes through the
    // normal completion path.
    const bool present = isRegularFile(localPath);
    // A present meta file is not queued: its completion would re-enter the metadata
    // chain, which asks again for a meta file that just failed, without end.
    if (present && isMetaKind(download.kind)) {
      return;
    }
    // The directory is created first because the transfer writes its temporary file beside
    // localPath.
    makeDirRecursive(directoryOf(localPath));
    if (download.gzip != 0) {
      address += ".gz";
    }
    // The parameters are appended after any ".gz", so the query string always follows the file
    // name.
    const std::string parameters = ServerSettings::getRequestParameters();
    if (!parameters.empty()) {
      address += "?" + parameters;
    }
    tessara::HTTP::startPackageDownload(http, address, this, localPath + kTemporarySuffix,
                                        static_cast<int16_t>(basePriority(download)),
                                        kEndlessRetries);
    // When startPackageDownload leaves http empty, nothing enters pending_ and the manager is
    // never touched.
    if (http == nullptr) {
      return;
    }
    // A new request starts at its base priority plus `wanted`, or plus 1 when `wanted` is 0. For
    // example, a road tile (base 4) asked for at priority 5 by component 1 gets 4 + 105 = 109.
    http->priority =
        static_cast<int16_t>(clampPriority(http->priority + (wanted == 0 ? 1 : wanted)));
    // The HTTP manager completes it without a transfer, so the usual effects still run.
    http->done = present;
    // The entry is stored before the manager sees the request, so any report the manager sends for
    // it finds this entry.
    pending_[download.name] = PendingDownload{download, http};
  }
  // The flag is set before enqueue, so the destructor detaches from the manager whenever a request
  // may have reached it.
  queuedRequests_.store(true);
  if (tessara::HTTP::HttpManager::getInstance().enqueue(http)) {
    return;
  }
  // Refused (offline or stopping): forget it, so that the name can be asked for again.
  std::lock_guard lock(requestMutex_);
  const auto refused = pending_.find(download.name);
  // Only this call's own entry is erased. An entry stored under the same name by a later request,
  // with a different http, is left in place.
  if (refused != pending_.end() && refused->second.http == http) {
    pending_.erase(refused);
  }
}

bool TileDownloader::isPending(const std::string& name, uint8_t componentMask) {
  std::lock_guard lock(requestMutex_);
  const auto found = pending_.find(name);
  // An entry whose components were all released tests false against any mask.
  return found != pending_.end() && (found->second.request.components & componentMask) != 0;
}

// This query has a side effect: a positive answer marks the terrain request so that its completion
// or failure is reported to the terrain-for-position slot.
bool TileDownloader::isTerrainPending(int x, int y, int level, uint8_t componentMask) {
  std::lock_guard lock(requestMutex_);
  const auto found = pending_.find(terrainName(x, y, level));
  if (found == pending_.end() || (found->second.request.components & componentMask) == 0) {
    return false;
  }
  found->second.request.reportPosition = 1;
  return true;
}

bool TileDownloader::pendingState(const std::string& name, DownloadRequest& merged, int& priority) {
  std::lock_guard lock(requestMutex_);
  const auto found = pending_.find(name);
  if (found == pending_.end()) {
    return false;
  }
  merged = found->second.request;
  std::lock_guard queue(tessara::HTTP::HttpManager::getInstance().queueMutex());
  // The priority is read under the queue mutex because the manager and other callers change it
  // there.
  priority = found->second.http->priority;
  return true;
}

// Clears the given bits in every pending entry. An entry still wanted falls back to its base
// priority and loses any merged bonus: a place tile at 210 with components 3, releasing 1, keeps
// component 2 at priority 5. An entry left with no components is cancelled at priority 0.
void TileDownloader::releaseComponent(uint8_t bits) {
  std::lock_guard lock(requestMutex_);
  std::lock_guard queue(tessara::HTTP::HttpManager::getInstance().queueMutex());
  for (auto& [name, entry] : pending_) {
    if ((entry.request.components & bits) == 0) {
      continue;
    }
    entry.request.components &= static_cast<uint8_t>(~bits);
    if (entry.request.components != 0) {
      entry.http->priority = static_cast<int16_t>(basePriority(entry.request));
    } else {
      // The HTTP manager drops a cancelled request, and its failure removes the entry.
      entry.http->priority = 0;
      entry.http->cancelled = true;
    }
  }
}

// Each entry value holds a tile id shifted left by 3, and its low three bits are ignored. For
// example, entry 80 with tile kind 2 gives id 10 and key 10 << 2 | 2 = 42. A pending name that
// matches but holds a different kind, key or version is skipped.
void TileDownloader::cancelTileRequests(uint32_t version, uint32_t tileKind,
                                        const std::vector<uint32_t>& entries, uint8_t bits) {
  std::lock_guard lock(requestMutex_);
  std::lock_guard queue(tessara::HTTP::HttpManager::getInstance().queueMutex());
  for (const uint32_t entry : entries) {
    const uint32_t key = (entry >> 3) << 2 | (tileKind & 3);
    const auto found = pending_.find(std::to_string(version) + "/" + tileCacheFilePath(key));
    if (found == pending_.end()) {
      continue;
    }
    DownloadRequest& pending = found->second.request;
    if (pending.kind != kDownloadTile || pending.tileKey != key || pending.version != version ||
        (pending.components & bits) == 0) {
      continue;
    }
    pending.components &= static_cast<uint8_t>(~bits);
    // Only releasing exactly component 1 demotes the priority, to 1. Other bits leave the priority
    // as it was.
    if (bits == 1) {
      found->second.http->priority = 1;
    }
    if (pending.components == 0) {
      found->second.http->cancelled = true;
    }
  }
}

// The caller must hold requestMutex_. This is a linear scan over every pending entry.
bool TileDownloader::isMetaPendingLocked(uint32_t version) const {
  return std::any_of(pending_.begin(), pending_.end(), [version](const auto& entry) {
    return isMetaKind(entry.second.request.kind) && entry.second.request.version == version;
  });
}

// Both peekPending and takePending find the entry by its HTTP request pointer with a linear scan.
// Peeking leaves the entry in place, so the install happens while the transfer still counts as
// pending.
bool TileDownloader::peekPending(const tessara::HTTP::HttpRequest* http, DownloadRequest& found) {
  std::lock_guard lock(requestMutex_);
  const auto owner = std::find_if(pending_.begin(), pending_.end(), [http](const auto& entry) {
    return entry.second.http.get() == http;
  });
  if (owner == pending_.end()) {
    return false;
  }
  found = owner->second.request;
  return true;
}

bool TileDownloader::takePending(const tessara::HTTP::HttpRequest* http, DownloadRequest& taken,
                                 bool& lastMeta) {
  std::lock_guard lock(requestMutex_);
  const auto owner = std::find_if(pending_.begin(), pending_.end(), [http](const auto& entry) {
    return entry.second.http.get() == http;
  });
  if (owner == pending_.end()) {
    return false;
  }
  taken = owner->second.request;
  pending_.erase(owner);
  // lastMeta is computed under the same lock as the erase. Of two meta files of one version
  // finishing together, only the one erased second sees no other meta file pending.
  lastMeta = isMetaKind(taken.kind) && !isMetaPendingLocked(taken.version);
  return true;
}

void TileDownloader::requestCompleted(tessara::HTTP::HttpRequest* http) {
  // The files are settled before the request leaves the pending list, so whoever sees the
  // transfer finished also sees its file in place and no temporary file left behind.
  DownloadRequest finished;
  if (!peekPending(http, finished)) {
    return;
  }
  // outputPath is the local path plus kTemporarySuffix, as set in request, so cutting the suffix
  // yields the installed file's path.
  const std::string& temporary = http->outputPath;
  const std::string localPath =
      temporary.substr(0, temporary.size() - std::strlen(kTemporarySuffix));
  // done was set in request for a file already on disk, so that file is not installed again.
  const bool installed = http->done || installDownload(finished, temporary, localPath);
  // The heights forget a terrain tile they remember as missing before the transfer leaves the
  // pending list: a query in between would otherwise find it neither pending nor in place.
  if (installed && finished.kind == kDownloadTerrain) {
    // The hook is copied under the lock and called without it, so the hook may call back into the
    // downloader.
    std::function<void(uint32_t)> hook;
    {
      std::lock_guard lock(requestMutex_);
      hook = terrainInstalledHook_;
    }
    if (hook) {
      hook(finished.extra);
    }
  }
  bool lastMeta = false;
  // If the entry has already left the pending list, no failure and no completion effect runs for
  // this report.
  if (!takePending(http, finished, lastMeta)) {
    return;
  }
  if (!installed) {
    // A body that does not unpack counts as a failed transfer: nobody is told it arrived.
    reportFailure(finished);
    return;
  }
  runCompletionEffects(finished, localPath, lastMeta);
}

void TileDownloader::requestFailed(tessara::HTTP::HttpRequest* http) {
  DownloadRequest failed;
  bool lastMeta = false;
  if (takePending(http, failed, lastMeta)) {
    reportFailure(failed);
  }
}

void TileDownloader::reportFailure(const DownloadRequest& failed) {
  // Only a terrain request marked by downloadTerrain or isTerrainPending reports a failure, with 0
  // as its last argument. Other kinds fail silently once their entry is removed.
  if (failed.kind == kDownloadTerrain && failed.reportPosition != 0) {
    VXCallbackRegistry::instance().invoke<VXTerrainTileDownloadedCallback>(
        kTerrainTileForPositionDownloadedSlot, static_cast<int>(failed.extra), 0);
  }
}

void TileDownloader::runCompletionEffects(const DownloadRequest& finished,
                                          const std::string& localPath, bool lastMeta) {
  // The notify hook runs before every other effect, and only for requests whose merged notify flag
  // is set.
  if (finished.notify != 0) {
    std::function<void()> hook;
    {
      std::lock_guard lock(requestMutex_);
      hook = notifyHook_;
    }
    if (hook) {
      hook();
    }
  }
  VXCallbackRegistry& callbacks = VXCallbackRegistry::instance();
  if (finished.kind == kDownloadTile) {
    // The size is read from the installed file. TileCache's addEntry ignores a negative size.
    callbacks.invoke<TileCache::TileFileWritten>(TileCache::kTileFileWrittenSlot, finished.version,
                                                 finished.tileKey, fileSize(localPath));
  } else {
    VXRedrawFlags::instance().raise();
  }
  // Only the version's last meta file to arrive continues the chain, so two files
  // finishing together on two executors report the metadata once. A meta file still
  // missing then has failed; the chain does not ask again, the next caller does.
  MissingMeta missing;
  // findMissingMeta returns false while any meta file of the version is pending, so the report
  // waits for the whole set.
  if (lastMeta && findMissingMeta(finished.version, missing) && !missing.core && !missing.shapes &&
      !missing.pois) {
    reportMetadataReady(finished.version);
  }
  if (finished.kind == kDownloadTile) {
    // For example, key 42 reports interface kind 4 (from tile kind 2) for tile id 10.
    callbacks.invoke<VXTileDownloadedCallback>(
        kTileDownloadedSlot, kInterfaceTileKinds[finished.tileKey & 3],
        static_cast<int>(finished.tileKey >> 2), static_cast<int>(finished.version));
  }
  if (finished.kind == kDownloadTerrain && finished.reportPosition != 0) {
    callbacks.invoke<VXTerrainTileDownloadedCallback>(kTerrainTileForPositionDownloadedSlot,
                                                      static_cast<int>(finished.extra), 1);
  }
  if (finished.kind == kDownloadTrafficDictionary) {
    reportTrafficDictionaryStored();
  }
}

void TileDownloader::downloadTerrain(int x, int y, int level, uint8_t componentMask, int priority,
                                     bool reportPosition) {
  engineLog(EngineLogModule::HttpManager,
            "downloadTerrain x %d y %d lvl %d omponent %d priority %d", x, y, level, componentMask,
            priority);
  if (!canDownload()) {
    return;
  }
  DownloadRequest terrain;
  terrain.name = terrainName(x, y, level);
  terrain.kind = kDownloadTerrain;
  terrain.extra = terrainTileId(x, y, level);
  terrain.components = componentMask;
  // Component bit 2 (value 4) turns on notify. For example, mask 5 gives notify 1 and mask 3 gives
  // 0.
  terrain.notify = (componentMask >> 2) & 1;
  terrain.reportPosition = reportPosition ? 1 : 0;
  request(terrain, priority);
}

// Returns 2 while any meta file of the version is pending, 1 when all seven files are on disk, and
// 0 otherwise. rootFolder takes folderMutex_ inside requestMutex_, the same order request uses.
int TileDownloader::getMetadataStatus(uint32_t version) {
  std::lock_guard lock(requestMutex_);
  if (isMetaPendingLocked(version)) {
    return 2;
  }
  const std::string folder = rootFolder() + std::to_string(version) + "/meta/";
  for (const char* file : kMetaFiles) {
    if (!isRegularFile(folder + file)) {
      return 0;
    }
  }
  return 1;
}

// False means the answer cannot be known yet because meta files are in flight. Callers then do
// nothing, and the last file to arrive decides instead.
bool TileDownloader::findMissingMeta(uint32_t version, MissingMeta& missing) {
  {
    std::lock_guard lock(requestMutex_);
    if (isMetaPendingLocked(version)) {
      return false;
    }
  }
  const std::string folder = rootFolder() + std::to_string(version) + "/meta/";
  missing.core = std::any_of(std::begin(kCoreMetaFiles), std::end(kCoreMetaFiles),
                             [&](const char* file) { return !isRegularFile(folder + file); });
  missing.shapes = !isRegularFile(folder + "shapes");
  missing.pois = !isRegularFile(folder + "pois");
  return true;
}

void TileDownloader::reportMetadataReady(uint32_t version) {
  VXCallbackRegistry::instance().invoke<VXMetadataReadyCallback>(kMetadataIsReadySlot,
                                                                 static_cast<int>(version));
}

// Starts the metadata chain. When nothing is missing, it reports ready at once. All five core
// files are asked for even if only one is missing, but request skips meta files already on disk.
void TileDownloader::downloadVersionMetadata(uint32_t version) {
  MissingMeta missing;
  if (!findMissingMeta(version, missing)) {
    return;
  }
  if (!missing.core && !missing.shapes && !missing.pois) {
    reportMetadataReady(version);
    return;
  }
  if (missing.core) {
    downloadMetadata(version);
  }
  if (missing.shapes) {
    downloadShapeMetadata(version);
  }
  if (missing.pois) {
    downloadPOIMetadata(version);
  }
}

// Does nothing when the file exists. Otherwise it either prints to standard output or writes to
// the engine log, the latter only when the log accepts ordinary lines.
void TileDownloader::reportMissingResource(const std::string& name, bool canDownloadNow) {
  const std::string path = rootFolder() + name;
  if (isRegularFile(path)) {
    return;
  }
  if (logUndefinedMetadata.load()) {
    std::printf("the resource not found: %s\n", path.c_str());
    if (!canDownloadNow) {
      std::printf("offline mode, the resource cannot be downloaded: %s\n", path.c_str());
    }
    return;
  }
  if (EngineLog::instance().wantsOrdinaryLine()) {
    engineLog(EngineLogModule::HttpManager, "the resource not found: %s", path.c_str());
    if (!canDownloadNow) {
      engineLog(EngineLogModule::HttpManager, "offline mode, the resource cannot be downloaded: %s",
                path.c_str());
    }
  }
}

void TileDownloader::requestMeta(uint32_t version, const char* file, uint32_t kind, bool gzip) {
  DownloadRequest meta;
  meta.name = metaName(version, file);
  meta.version = version;
  meta.kind = kind;
  meta.components = kAllComponents;
  meta.gzip = gzip ? 1 : 0;
  // With every component bit set, no visible-map bonus applies. A roads request gets 30 + 1000,
  // which is clamped to 1000, and so does every other meta file.
  request(meta, kMetaPriority);
}

void TileDownloader::downloadMetadata(uint32_t version) {
  const bool online = canDownload();
  static constexpr struct {
    const char* file;
    uint32_t kind;
    bool gzip;
  } kCore[] = {
      {"roads", kDownloadRoadsTree, true},
      {"attributes", kDownloadAttributes, true},
      {"elevations", kDownloadElevations, true},
      {"version.txt", kDownloadVersionFile, false},
      {"bikeAttributes", kDownloadBikeAttributes, true},
  };
  for (const auto& meta : kCore) {
    // The reports come before the online check, so an offline caller also gets the line saying the
    // file cannot be downloaded.
    if (firstReportOf(std::string("/meta/") + meta.file)) {
      reportMissingResource(metaName(version, meta.file), online);
    }
  }
  // Offline, nothing is queued and nothing is remembered, so only another call starts the
  // download.
  if (!online) {
    return;
  }
  for (const auto& meta : kCore) {
    requestMeta(version, meta.file, meta.kind, meta.gzip);
  }
}

void TileDownloader::downloadShapeMetadata(uint32_t version) {
  engineLog(EngineLogModule::HttpManager, "downloadShapeMetadata %d", static_cast<int>(version));
  const bool online = canDownload();
  if (firstReportOf("/meta/shapes")) {
    reportMissingResource(metaName(version, "shapes"), online);
  }
  if (online) {
    // Shapes and pois are gzipped on the server, so their answers are unpacked on install like the
    // core files marked true.
    requestMeta(version, "shapes", kDownloadShapesTree, true);
  }
}

void TileDownloader::downloadPOIMetadata(uint32_t version) {
  engineLog(EngineLogModule::HttpManager, "downloadPOIMetadata %d", static_cast<int>(version));
  const bool online = canDownload();
  if (firstReportOf("/meta/pois")) {
    reportMissingResource(metaName(version, "pois"), online);
  }
  if (online) {
    requestMeta(version, "pois", kDownloadPoisTree, true);
  }
}
