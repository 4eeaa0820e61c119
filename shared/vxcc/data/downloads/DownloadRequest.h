#pragma once

#include <cstdint>
#include <string>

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

// One file wanted from the map data server, as requesters hand it to the downloader.
struct DownloadRequest {
  std::string name;
  // Tile id << 2 | tile kind for kind 9, else 0.
  uint32_t tileKey = 0;
  uint32_t version = 0;
  uint32_t kind = 0;
  // Kind 10: the terrain tile id (level << 20 | x << 10 | y); else 0.
  uint32_t extra = 0;
  // Requesters interested in the file; meta files use 255.
  uint8_t components = 0;
  uint8_t notify = 0;
  // The server holds "<name>.gz"; the answer is gunzipped before it is installed.
  uint8_t gzip = 0;
  // Kind 10: slot 29 is told when the tile arrives or fails.
  uint8_t reportPosition = 0;
};
