#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/base/http/HttpRequest.h"

// What a download fetches; the names are relative to the data folder and the server.
enum DownloadRequestKind : uint32_t {
  kDownloadWorldTexture = 1,
  kDownloadRoadsTree = 2,
  kDownloadShapesTree = 3,
  kDownloadPoisTree = 4,
  kDownloadAttributes = 5,
  kDownloadTextBucket = 6,
  kDownloadVersionFile = 7,
  kDownloadElevations = 8,
  kDownloadTile = 9,
  kDownloadTerrain = 10,
  kDownloadTrafficDictionary = 11,
  kDownloadBikeAttributes = 12,
};

struct DownloadRequest {
  std::string name;
  uint32_t tileKey = 0;
  uint32_t version = 0;
  uint32_t kind = 0;
  uint32_t extra = 0;
  // Requesters interested in the file; meta files use 255.
  uint8_t components = 0;
  uint8_t notify = 0;
  // The server holds "<name>.gz"; the answer is gunzipped before it is installed.
  uint8_t gzip = 0;
  uint8_t reportPosition = 0;
};

// Fetches single map data files from the map data server into the current data
// folder. One pending entry per relative name merges repeated requests; a finished
// file is installed and the interested parties are told.
class TileDownloader : public tessara::HTTP::IHttpRequestDelegate {
 public:
  TileDownloader() = default;
  ~TileDownloader() override = default;

  TileDownloader(const TileDownloader&) = delete;
  TileDownloader& operator=(const TileDownloader&) = delete;

  // Creates the root folder and stores both; the base address ends in "/".
  void setFolders(const std::string& baseAddress, const std::string& rootFolder);
  void setNotifyCallback(std::function<void()> hook);
  // 0 never asks the host to go online.
  void setNeedOnlineDelay(uint32_t seconds);
  // Online: true. Offline: false, and the host is asked to go online at most once per
  // delay (never for the first refusal).
  bool canDownload();

  // Queues a file, or merges the request into the pending one of the same name. A
  // file already on disk is not transferred.
  void request(const DownloadRequest& request, int priority);
  bool isPending(const std::string& name, uint8_t componentMask);

  // 2 while a meta file of the version is pending, 1 when all seven are present, else 0.
  int getMetadataStatus(uint32_t version);
  // Requests the version's missing meta files, or reports that its metadata is ready.
  void downloadVersionMetadata(uint32_t version);
  void downloadMetadata(uint32_t version);
  void downloadShapeMetadata(uint32_t version);
  void downloadPOIMetadata(uint32_t version);

  void requestCompleted(tessara::HTTP::HttpRequest* request) override;
  void requestFailed(tessara::HTTP::HttpRequest* request) override;

  // On: missing meta files are reported on standard output instead of the log.
  static void setLogUndefinedMetadata(bool on);

 private:
  struct PendingDownload {
    DownloadRequest request;
    std::shared_ptr<tessara::HTTP::HttpRequest> http;
  };

  // Removes the entry that owns `http`; false when none does. `lastMeta` tells whether
  // it was the version's last pending meta file, decided in the same hold.
  bool peekPending(const tessara::HTTP::HttpRequest* http, DownloadRequest& found);
  bool takePending(const tessara::HTTP::HttpRequest* http, DownloadRequest& taken, bool& lastMeta);
  bool isMetaPendingLocked(uint32_t version) const;
  // Gunzips a ".gz" answer in place; false when it does not gunzip to something
  // within the meta file limit.
  bool unpackGzip(const std::string& temporary);
  void runCompletionEffects(const DownloadRequest& request, bool lastMeta);
  void reportMissingResource(const std::string& name, bool canDownloadNow);
  void requestMeta(uint32_t version, const char* suffix, uint32_t kind, bool gzip);
  std::string rootFolder();

  std::mutex requestMutex_;
  std::mutex folderMutex_;
  std::string baseAddress_;
  std::string rootFolder_;
  std::map<std::string, PendingDownload> pending_;
  uint32_t needOnlineDelay_ = 0;
  std::time_t firstRefusal_ = 0;
  std::function<void()> notifyHook_;
};
