#pragma once

// A map version in a scratch data folder whose road tiles the map data stand-in serves, with
// one map access over both: tiles are taken off the device, held by the stand-in when asked
// for, and put back. The routing map of a process keeps the first map access it was given,
// so an executable has one of these.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tools/mapdata_service/MapDataService.h"

namespace served_map {

inline uint32_t roadKey(int32_t tileId) {
  return static_cast<uint32_t>(tileId) << 2 | 1;
}

struct ServedMapVersion {
  // `dataPath` holds "v1/<version>"; the map access reads it and downloads from the stand-in.
  ServedMapVersion(std::string dataPath, uint32_t version)
      : dataPath_(std::move(dataPath)), version_(version) {
    service.start();
    VXInitParameters parameters;
    parameters.dataPaths[0] = dataPath_;
    parameters.mapServerUrl = service.mapServerUrl();
    access = std::make_unique<MapAccess>(parameters, 102400, registry);
    std::vector<uint32_t> ids;
    access->getRoadsTree(0).query({0, 0, 1 << 25, 1 << 25}, 1, 5, ids);
    for (const uint32_t id : ids)
      tiles.push_back(static_cast<int32_t>(id));
  }

  std::filesystem::path tileFile(uint32_t key) const {
    return std::filesystem::path(dataPath_) / "v1" / versionFolderName(version_) /
           tileCacheFilePath(key);
  }
  std::string servedPath(uint32_t key) const {
    return "v1/" + versionFolderName(version_) + "/" + tileCacheFilePath(key);
  }
  // The tile leaves the device; the stand-in serves it (its answer held when asked).
  void takeAway(int32_t tileId, bool held) {
    const uint32_t key = roadKey(tileId);
    service.putFile(servedPath(key), readWholeFile(tileFile(key).string()));
    std::filesystem::remove(tileFile(key));
    if (held)
      service.script(servedPath(key), standin::MapDataScript().held(), 1);
  }
  bool onDevice(int32_t tileId) const { return std::filesystem::exists(tileFile(roadKey(tileId))); }
  // The priority a pending tile was asked with, above the 5 a road tile's download starts
  // at; -1 when none is queued.
  int askedPriority(uint32_t key) const {
    DownloadRequest merged;
    int priority = -1;
    if (!access->tileDownloader().pendingState(
            versionFolderName(version_) + "/" + tileCacheFilePath(key), merged, priority)) {
      return -1;
    }
    return priority - 5;
  }

  // Every tile back on the device for the next test; false when one stays away.
  bool restoreEveryTile() {
    access->releaseDownloads(0xFF);
    return eventually([&] {
      service.releaseHeld();
      for (const int32_t tile : tiles) {
        const uint32_t key = roadKey(tile);
        if (!onDevice(tile) &&
            !isTileDownloadQueued(access->tileDownloader(), version_, key, 0xFF)) {
          downloadTile(access->tileDownloader(), version_, key, 1, 1, 10);
        }
      }
      for (const int32_t tile : tiles) {
        if (!onDevice(tile))
          return false;
      }
      return true;
    });
  }

 private:
  std::string dataPath_;
  uint32_t version_;

 public:
  standin::MapDataService service;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  std::vector<int32_t> tiles;
};

}  // namespace served_map
