#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/data/downloads/DownloadRequest.h"
#include "shared/vxcc/data/downloads/PendingDownload.h"

// Fetches single map data files from the map data server into the current data
// folder. One pending entry per relative name merges repeated requests; a finished
// file is installed and the interested parties are told.
//
// Lock order: the request mutex, then the folder mutex, then the HTTP manager's queue
// mutex. Callbacks and the notify hook run with no downloader lock held.
class TileDownloader : public tessara::HTTP::IHttpRequestDelegate {
 public:
  // Seconds since the epoch; the need-online delay is measured with it.
  using Clock = std::function<std::time_t()>;

  TileDownloader();
  explicit TileDownloader(Clock clock);
  // Waits for report calls of the HTTP manager still running in this downloader. A
  // request still pending must not outlive it: the manager would report to it.
  ~TileDownloader() override;

  TileDownloader(const TileDownloader&) = delete;
  TileDownloader& operator=(const TileDownloader&) = delete;

  // Creates the root folder and stores both; the base address ends in "/".
  void setFolders(const std::string& baseAddress, const std::string& rootFolder);
  // Runs, with no downloader lock held, after each finished download that asked for it.
  void setNotifyCallback(std::function<void()> hook);
  // Runs, with no downloader lock held, once an elevation tile's file is in place, with the
  // tile's id ((level << 20) | (x << 10) | y).
  void setTerrainInstalledCallback(std::function<void(uint32_t tileId)> hook);
  // 0 never asks the host to go online.
  void setNeedOnlineDelay(uint32_t seconds);
  // Online: true. Offline: false, and the host is asked to go online at most once per
  // delay (never for the first refusal).
  bool canDownload();

  // Queues a file, or merges the request into the pending one of the same name. A file
  // already on disk completes without a transfer (a meta file is not queued at all). A
  // request the HTTP manager refuses (offline, stopped) leaves nothing pending, so it can
  // be asked for again.
  void request(const DownloadRequest& request, int priority);
  bool isPending(const std::string& name, uint8_t componentMask);
  // As isPending for the elevation tile; when pending, its arrival will be reported
  // through slot 29.
  bool isTerrainPending(int x, int y, int level, uint8_t componentMask);
  // The merged request and the current HTTP priority of a pending name.
  bool pendingState(const std::string& name, DownloadRequest& merged, int& priority);

  // Withdraws the bits from every pending file; a file nobody wants any more is cancelled.
  void releaseComponent(uint8_t bits);
  // Withdraws the bits from the pending tile downloads of the listed tiles (tile id << 3,
  // as the visible-tile lists hold them) of one version and tile kind.
  void cancelTileRequests(uint32_t version, uint32_t tileKind, const std::vector<uint32_t>& entries,
                          uint8_t bits);

  // 2 while a meta file of the version is pending, 1 when all seven are present, else 0.
  int getMetadataStatus(uint32_t version);
  // Requests the version's missing meta files, or reports that its metadata is ready.
  void downloadVersionMetadata(uint32_t version);
  void downloadMetadata(uint32_t version);
  void downloadShapeMetadata(uint32_t version);
  void downloadPOIMetadata(uint32_t version);
  // The elevation tile "world/x%04dy%04dl%d.hgt", when downloading is possible.
  void downloadTerrain(int x, int y, int level, uint8_t componentMask, int priority,
                       bool reportPosition);

  void requestCompleted(tessara::HTTP::HttpRequest* request) override;
  void requestFailed(tessara::HTTP::HttpRequest* request) override;

  // On: missing meta files are reported on standard output instead of the log.
  static void setLogUndefinedMetadata(bool on);

 private:
  bool peekPending(const tessara::HTTP::HttpRequest* http, DownloadRequest& found);
  // Removes the entry that owns `http`; false when none does. `lastMeta` tells whether
  // it was the version's last pending meta file, decided in the same hold.
  bool takePending(const tessara::HTTP::HttpRequest* http, DownloadRequest& taken, bool& lastMeta);
  bool isMetaPendingLocked(uint32_t version) const;
  struct MissingMeta {
    bool core = false;  // roads, attributes, elevations, version.txt or bikeAttributes
    bool shapes = false;
    bool pois = false;
  };
  // Which meta files of the version are missing; false while one of them is pending.
  bool findMissingMeta(uint32_t version, MissingMeta& missing);
  void reportMetadataReady(uint32_t version);
  void runCompletionEffects(const DownloadRequest& request, const std::string& localPath,
                            bool lastMeta);
  void reportFailure(const DownloadRequest& request);
  void reportMissingResource(const std::string& name, bool canDownloadNow);
  void requestMeta(uint32_t version, const char* suffix, uint32_t kind, bool gzip);
  std::string rootFolder();

  std::mutex requestMutex_;
  // Set once a request was handed to the HTTP manager, which is then detached from.
  std::atomic<bool> queuedRequests_{false};
  std::mutex folderMutex_;
  std::string baseAddress_;
  std::string rootFolder_;
  std::map<std::string, PendingDownload> pending_;
  uint32_t needOnlineDelay_ = 0;
  // Unset while online, or before the first refusal.
  std::optional<std::time_t> firstRefusal_;
  std::function<void()> notifyHook_;
  std::function<void(uint32_t)> terrainInstalledHook_;
  Clock clock_;
};
