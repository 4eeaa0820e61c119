/*
 * Builds the download name of a text bucket and queues it with the downloader as a kind 6 request
 * with no tile key and priority 0. Nothing is queued when the downloader refuses downloads at the
 * moment of the call.
 */
#include "shared/vxcc/data/downloads/TextBucketRequests.h"

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"

std::string textBucketDownloadName(uint32_t version, uint32_t bucket) {
  return std::to_string(version) + "/cache/" + std::to_string(bucket) + ".tstext";
}

void downloadTextBucket(TileDownloader& downloader, uint32_t version, uint32_t bucket,
                        uint8_t components) {
  engineLog(EngineLogModule::HttpManager, "downloadTextBucket version %d bucket %d component %d",
            static_cast<int>(version), static_cast<int>(bucket), components);
  // A refusal is not remembered anywhere, so only a later call can ask for the bucket again.
  if (!downloader.canDownload()) {
    return;
  }
  DownloadRequest request;
  // The name is also the pending-list key, so a second call for the same version and bucket merges
  // its components into the queued request.
  request.name = textBucketDownloadName(version, bucket);
  request.version = version;
  request.kind = kDownloadTextBucket;
  request.components = components;
  downloader.request(request, 0);
}
