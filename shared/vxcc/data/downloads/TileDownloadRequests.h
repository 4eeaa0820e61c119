#pragma once

#include <cstdint>

class TileDownloader;

// Asks for a tile found neither in a package nor in the disk cache, when downloading is
// possible now. The file is "<version>/cache/<id>.<kind suffix>", merged with a request
// of the same file already queued. `key` is tile id << 2 | tile kind.
void downloadTile(TileDownloader& downloader, uint32_t version, uint32_t key, uint8_t notify,
                  uint8_t component, int priority);
// Whether the tile's download is queued for one of the mask's requesters.
bool isTileDownloadQueued(TileDownloader& downloader, uint32_t version, uint32_t key,
                          uint8_t componentMask);
