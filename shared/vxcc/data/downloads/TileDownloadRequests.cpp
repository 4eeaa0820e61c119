/*
 * Names a tile download "<version>/" plus the tile's cache path, and either queues it with the
 * downloader or asks whether it is already queued. Both functions build the same name, and that
 * name is the downloader's pending-list key, so they always refer to the same transfer.
 */
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"

#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"

namespace {

std::string tileDownloadName(uint32_t version, uint32_t key) {
  return std::to_string(version) + "/" + tileCacheFilePath(key);
}

}  // namespace

void downloadTile(TileDownloader& downloader, uint32_t version, uint32_t key, uint8_t notify,
                  uint8_t component, int priority) {
  // The log shows the tile id, key >> 2, rather than the whole key. For example, key 42 is logged
  // as tile 10.
  engineLog(EngineLogModule::HttpManager,
            "downloadTile version %d tile %d notify %d component %d priority %d",
            static_cast<int>(version), static_cast<int>(key >> 2), notify, component, priority);
  if (!downloader.canDownload()) {
    return;
  }
  DownloadRequest tile;
  tile.name = tileDownloadName(version, key);
  tile.tileKey = key;
  tile.version = version;
  tile.kind = kDownloadTile;
  tile.components = component;
  tile.notify = notify;
  // Inside request, a component of exactly 1 adds 100 to `priority`. When the name is already
  // pending, the result is added to the existing request's priority instead of starting a new
  // transfer.
  downloader.request(tile, priority);
}

bool isTileDownloadQueued(TileDownloader& downloader, uint32_t version, uint32_t key,
                          uint8_t componentMask) {
  // The mask is tested against the merged components of the pending entry, so a request whose
  // components were all released no longer counts as queued.
  return downloader.isPending(tileDownloadName(version, key), componentMask);
}
