#pragma once

#include <cstdint>

class TileDownloader;

// The traffic manager's ask for the segment dictionary of one map tile.
struct TrafficDictionaryRequest {
  // Non-zero asks for functional class 3, zero for class 1.
  uint8_t fc = 0;
  uint32_t tileId = 0;
};

// Queues the dictionary file of the record's tile in `version` unless it is already
// queued. The file is "<version>/trafficdictionary/csegExp<tile>FC<class>.bin".
void requestTrafficDictionaryTile(TileDownloader& downloader, uint32_t version,
                                  const TrafficDictionaryRequest& request);
// `key` is tile id × 4.
bool isTrafficDictionaryTilePending(TileDownloader& downloader, uint32_t version, uint32_t key,
                                    int functionalClass, uint8_t componentMask);
// Queues the file at the base priority of dictionary files, when downloading is possible.
void downloadInrixTrafficDictionaryTile(TileDownloader& downloader, uint32_t version, uint32_t key,
                                        int functionalClass, uint8_t components);
