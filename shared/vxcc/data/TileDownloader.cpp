/*
 * Downloads map files into a root folder and tracks each one in pending_, keyed by file name, from
 * request to completion. request either merges a repeat into the existing entry or starts an HTTP
 * transfer into a temporary file. requestCompleted unpacks gzip answers, moves the file into place
 * and only then removes the entry. It then runs the notify hook and raises redraw, and for a
 * version's last meta file it calls downloadVersionMetadata. requestMutex_ guards the pending
 * list, the hook and the online-delay state. folderMutex_, taken inside it where both are needed,
 * guards the folders.
 */
#include "shared/vxcc/data/TileDownloader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "shared/vxcc/base/CappedSink.h"
#include "shared/vxcc/base/DecodeLimits.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/base/FileUtils.h"
#include "shared/vxcc/base/GzipUnpack.h"
#include "shared/vxcc/base/MemoryStream.h"
#include "shared/vxcc/base/VXCallbackRegistry.h"
#include "shared/vxcc/base/VXCallbackTypes.h"
#include "shared/vxcc/base/VXRedrawFlags.h"
#include "shared/vxcc/base/http/HttpDownloads.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"

namespace {

constexpr int kMaxPriority = 1000;
constexpr int kMetaPriority = 1000;
constexpr uint8_t kAllComponents = 255;
// Passed as the retry count of every transfer started here.
constexpr int kEndlessRetries = -1;
constexpr const char* kTemporarySuffix = ".tszdownload";
// All seven files a version's meta folder needs before getMetadataStatus reports 1.
constexpr const char* kMetaFiles[] = {"roads",  "attributes", "elevations",    "version.txt",
                                      "shapes", "pois",       "bikeAttributes"};
// The five files downloadMetadata requests together; shapes and pois have calls of their own.
constexpr const char* kCoreMetaFiles[] = {"roads", "attributes", "elevations", "version.txt",
                                          "bikeAttributes"};

// When set, reportMissingResource prints to standard output instead of the engine log.
std::atomic<bool> logUndefinedMetadata{false};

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

// The starting priority a transfer gets from its kind, before request adds the caller's part.
// Unlisted kinds start at 1.
int basePriority(uint32_t kind) {
  switch (kind) {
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
    case kDownloadTrafficDictionary:
      return 4;
    default:
      return 1;
  }
}

int clampPriority(int priority) {
  return std::clamp(priority, 0, kMaxPriority);
}

// E.g. version 7 and "roads" give "7/meta/roads", relative to both the root folder and the base
// address.
std::string metaName(uint32_t version, const char* file) {
  return std::to_string(version) + "/meta/" + file;
}

// Each meta file is reported missing once per process, whatever the version.
bool firstReportOf(const std::string& suffix) {
  static std::mutex* mutex = new std::mutex();
  static auto* reported = new std::set<std::string>();
  std::lock_guard lock(*mutex);
  return reported->insert(suffix).second;
}

// Returns false for an empty or over-limit file and for a short read. The buffer is sized from
// fileSize.
bool readFileBounded(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes) {
  const int64_t size = fileSize(path);
  if (size <= 0 || static_cast<uint64_t>(size) > limit) {
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return read == bytes.size();
}

}  // namespace

void TileDownloader::setLogUndefinedMetadata(bool on) {
  logUndefinedMetadata.store(on);
}

void TileDownloader::setFolders(const std::string& baseAddress, const std::string& rootFolder) {
  // The folder is created before the lock, so the lock is not held during file system work.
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

void TileDownloader::setNeedOnlineDelay(uint32_t seconds) {
  std::lock_guard lock(requestMutex_);
  needOnlineDelay_ = seconds;
  // The delay starts again from the next refusal.
  firstRefusal_ = 0;
}

// When online, returns true and clears the refusal timer. When offline with no delay, returns
// false. Otherwise the first refusal starts a timer, and each refusal at least the delay later
// calls the host once and restarts the timer. E.g. with a delay of 30 and refusals at 100, 120 and
// 131, the host is called only at 131.
bool TileDownloader::canDownload() {
  bool askHost = false;
  {
    std::lock_guard lock(requestMutex_);
    if (tessara::HTTP::HttpManager::getInstance().isOnline()) {
      if (needOnlineDelay_ != 0 && firstRefusal_ != 0) {
        firstRefusal_ = 0;
      }
      return true;
    }
    if (needOnlineDelay_ == 0) {
      return false;
    }
    const std::time_t now = std::time(nullptr);
    if (firstRefusal_ == 0) {
      firstRefusal_ = now;
      return false;
    }
    if (now - firstRefusal_ >= static_cast<std::time_t>(needOnlineDelay_)) {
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
  // Requests whose components are exactly 1 get 100 more; e.g. priority 10 becomes 110.
  const int wanted = priority + (download.components == 1 ? 100 : 0);
  std::shared_ptr<tessara::HTTP::HttpRequest> http;
  {
    std::lock_guard lock(requestMutex_);
    const auto found = pending_.find(download.name);
    if (found != pending_.end()) {
      // A repeat merges into the pending transfer. Its component and notify bits are ORed in, and
      // a cancelled transfer is revived. The priority is raised by wanted and clamped to 1000, or
      // reset to 0 when wanted is 0.
      PendingDownload& entry = found->second;
      entry.request.components |= download.components;
      entry.request.notify |= download.notify;
      // The HTTP manager's queue mutex guards the request's fields and is taken inside
      // requestMutex_.
      std::lock_guard queue(tessara::HTTP::HttpManager::getInstance().queueMutex());
      entry.http->cancelled = false;
      entry.http->priority =
          static_cast<int16_t>(wanted == 0 ? 0 : clampPriority(entry.http->priority + wanted));
      return;
    }
    std::string root;
    std::string address;
    {
      // The lock order here is requestMutex_ then folderMutex_, the same as in getMetadataStatus
      // through rootFolder.
      std::lock_guard folders(folderMutex_);
      root = rootFolder_;
      address = baseAddress_ + download.name;
    }
    const std::string localPath = root + download.name;
    // A file already installed needs no transfer.
    if (isRegularFile(localPath)) {
      return;
    }
    makeDirRecursive(directoryOf(localPath));
    // Only the address gets ".gz". The local name stays plain, and requestCompleted unpacks the
    // answer in place.
    if (download.gzip != 0) {
      address += ".gz";
    }
    const std::string parameters = ServerSettings::getRequestParameters();
    if (!parameters.empty()) {
      address += "?" + parameters;
    }
    // The answer is written beside the target under the temporary suffix until requestCompleted
    // moves it. A null request leaves nothing pending.
    tessara::HTTP::startPackageDownload(http, address, this, localPath + kTemporarySuffix,
                                        static_cast<int16_t>(basePriority(download.kind)),
                                        kEndlessRetries);
    if (http == nullptr) {
      return;
    }
    // The priority is the base plus wanted (at least 1 more), clamped to 0-1000. E.g. elevations
    // asked at priority 10 with all components get 8 + 10 = 18, and every meta file, asked with
    // 1000, ends at 1000.
    http->priority =
        static_cast<int16_t>(clampPriority(http->priority + (wanted == 0 ? 1 : wanted)));
    pending_[download.name] = PendingDownload{download, http};
  }
  // A refused request stays pending, so the file is not asked for twice while the
  // engine is offline or stopping.
  tessara::HTTP::HttpManager::getInstance().enqueue(http);
}

// True when any bit of componentMask is among the pending entry's components.
bool TileDownloader::isPending(const std::string& name, uint8_t componentMask) {
  std::lock_guard lock(requestMutex_);
  const auto found = pending_.find(name);
  return found != pending_.end() && (found->second.request.components & componentMask) != 0;
}

// The caller holds requestMutex_.
bool TileDownloader::isMetaPendingLocked(uint32_t version) const {
  return std::any_of(pending_.begin(), pending_.end(), [version](const auto& entry) {
    return isMetaKind(entry.second.request.kind) && entry.second.request.version == version;
  });
}

// Finds the entry by its HTTP request, then copies and erases it. lastMeta is computed after the
// erase, so it is true only for the version's last pending meta file.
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
  lastMeta = isMetaKind(taken.kind) && !isMetaPendingLocked(taken.version);
  return true;
}

// Replaces the temporary file's packed bytes with the unpacked ones. Returns false when the packed
// file is empty or too large, fails to unpack, unpacks to nothing, or unpacks past kMetaFileBytes.
bool TileDownloader::unpackGzip(const std::string& temporary) {
  std::vector<uint8_t> packed;
  if (!readFileBounded(temporary, DecodeLimits::kMetaFileBytes, packed)) {
    return false;
  }
  MemoryStream unpacked(64 * 1024);
  CappedSink capped(unpacked, DecodeLimits::kMetaFileBytes);
  if (!gunzipBuffer(packed.data(), packed.size(), capped) || capped.overLimit() ||
      unpacked.size() == 0) {
    return false;
  }
  return writeFile(temporary, unpacked.start(), unpacked.size());
}

// Like takePending, except that the entry stays in the list.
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

void TileDownloader::requestCompleted(tessara::HTTP::HttpRequest* http) {
  // The files are settled before the request leaves the pending list, so whoever sees the
  // transfer finished also sees its file in place and no temporary file left behind.
  DownloadRequest finished;
  // An unknown request, e.g. one already taken, does nothing.
  if (!peekPending(http, finished)) {
    return;
  }
  const std::string localPath = rootFolder() + finished.name;
  const std::string temporary = localPath + kTemporarySuffix;
  const bool usable = finished.gzip == 0 || unpackGzip(temporary);
  if (usable) {
    moveFile(temporary, localPath);
  } else {
    // An answer that is not the promised gzip is no file: it counts as a failed transfer.
    unlink(temporary.c_str());
    engineLogError(EngineLogModule::HttpManager, "downloaded file does not unpack: %s",
                   finished.name.c_str());
  }
  bool lastMeta = false;
  // A failed unpack still removes the entry, so a later request can start over, but no effects
  // run.
  if (!takePending(http, finished, lastMeta) || !usable) {
    return;
  }
  runCompletionEffects(finished, lastMeta);
}

// Only drops the entry, so the file can be requested again; no effects run.
void TileDownloader::requestFailed(tessara::HTTP::HttpRequest* http) {
  DownloadRequest failed;
  bool lastMeta = false;
  takePending(http, failed, lastMeta);
}

void TileDownloader::runCompletionEffects(const DownloadRequest& finished, bool lastMeta) {
  if (finished.notify != 0) {
    // The hook is copied under the lock and called outside it, so it may call back into the
    // downloader.
    std::function<void()> hook;
    {
      std::lock_guard lock(requestMutex_);
      hook = notifyHook_;
    }
    if (hook) {
      hook();
    }
  }
  VXRedrawFlags::instance().raise();
  // Only the version's last meta file to arrive continues the chain, so two files
  // finishing together on two executors report the metadata once.
  if (lastMeta) {
    downloadVersionMetadata(finished.version);
  }
}

// Returns 2 while any meta file of the version is pending, 0 when any of the seven files is
// absent, and 1 when all are present.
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

// Returns while a meta file of the version is pending, because the last one to complete calls here
// again. With all seven files present it fires the metadata-ready callback with the version;
// otherwise it requests only the missing groups.
void TileDownloader::downloadVersionMetadata(uint32_t version) {
  {
    std::lock_guard lock(requestMutex_);
    if (isMetaPendingLocked(version)) {
      return;
    }
  }
  const std::string folder = rootFolder() + std::to_string(version) + "/meta/";
  const bool coreMissing =
      std::any_of(std::begin(kCoreMetaFiles), std::end(kCoreMetaFiles),
                  [&](const char* file) { return !isRegularFile(folder + file); });
  const bool shapesMissing = !isRegularFile(folder + "shapes");
  const bool poisMissing = !isRegularFile(folder + "pois");
  if (!coreMissing && !shapesMissing && !poisMissing) {
    VXCallbackRegistry::instance().invoke<VXMetadataReadyCallback>(kMetadataIsReadySlot,
                                                                   static_cast<int>(version));
    return;
  }
  if (coreMissing) {
    downloadMetadata(version);
  }
  if (shapesMissing) {
    downloadShapeMetadata(version);
  }
  if (poisMissing) {
    downloadPOIMetadata(version);
  }
}

// Does nothing when the file exists. Otherwise it prints when logUndefinedMetadata is set, and
// else logs when the engine log takes ordinary lines. The offline line is added when
// canDownloadNow is false.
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

// Asked with every component bit, so isPending sees it under any mask, and at kMetaPriority.
void TileDownloader::requestMeta(uint32_t version, const char* file, uint32_t kind, bool gzip) {
  DownloadRequest meta;
  meta.name = metaName(version, file);
  meta.version = version;
  meta.kind = kind;
  meta.components = kAllComponents;
  meta.gzip = gzip ? 1 : 0;
  request(meta, kMetaPriority);
}

void TileDownloader::downloadMetadata(uint32_t version) {
  // Asked once per call; while offline it may fire the host's need-online callback.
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
  // Reports come first, once per file per process, even when offline. The requests follow only
  // when online.
  for (const auto& meta : kCore) {
    if (firstReportOf(std::string("/meta/") + meta.file)) {
      reportMissingResource(metaName(version, meta.file), online);
    }
  }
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
  // Reported once per process whatever the version, and requested only when canDownload allows.
  if (firstReportOf("/meta/shapes")) {
    reportMissingResource(metaName(version, "shapes"), online);
  }
  if (online) {
    requestMeta(version, "shapes", kDownloadShapesTree, true);
  }
}

void TileDownloader::downloadPOIMetadata(uint32_t version) {
  engineLog(EngineLogModule::HttpManager, "downloadPOIMetadata %d", static_cast<int>(version));
  const bool online = canDownload();
  // Follows the same pattern as downloadShapeMetadata, for the pois tree.
  if (firstReportOf("/meta/pois")) {
    reportMissingResource(metaName(version, "pois"), online);
  }
  if (online) {
    requestMeta(version, "pois", kDownloadPoisTree, true);
  }
}
