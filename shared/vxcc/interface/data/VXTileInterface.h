#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"

// Map tile files and the disk tile cache for the kit. Each function writes its API line
// first; before VX_Initialize (no map access yet) that is all it does, and the ones with a
// result answer 0.

// Kind flag 1 places, 2 roads, 4 shapes, 8 text bucket (id is then the bucket id); mode 0
// name, 1 fetch, 2 only when present, 3 only when missing; slot 0 to 7. `path` is emptied,
// then set to the tile's cache file path when the mode gives one; `bytes`, when given, then
// receives the tile's bytes. Out-of-range arguments leave the path empty.
void VX_GetSpecificTile(int kindFlag, int tileId, std::string& path, int mode, int slot,
                        std::vector<uint8_t>* bytes);
// Slot 34: called when a tile file has arrived; null stops the reports.
void VX_SetTileDownloadedCallback(VXTileDownloadedCallback callback);
// Empties `paths`, then lists the cache file paths of the slot's tiles meeting the box:
// places, then roads, then shapes, for the kinds in kindFlags (any of 1, 2, 4).
void VX_GetTilesInBoundingBox(int kindFlags, int x0, int y0, int x1, int y1,
                              std::vector<std::string>& paths, int mode, int slot, int roadFilter);
void VX_DeleteAllCache();
// Deletes the cached files unused for longer than the age; a negative age does nothing.
void VX_DeleteCacheOlderThan(long ageSeconds);
// True when the cache took the limit (10 MiB to 500 MiB, both included).
bool VX_SetCacheLimit(uint64_t limitBytes);
// The total size of the cached files in bytes.
uint64_t VX_GetCacheSize();
