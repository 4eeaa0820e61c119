/*
 * Gives the host tile files and the tile cache through the MapAccess singleton. Tile lookups check
 * the slot, then ask map access for one tile, or for every tile in a box, with the full component
 * mask. The cache calls forward to map access's tile cache. Before map access exists, each call
 * only logs.
 */
#include "shared/vxcc/interface/data/VXTileInterface.h"

#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/TileBox.h"

namespace {

// All eight mask bits set, passed on every lookup.
constexpr uint8_t kAllComponents = 255;

bool isSlot(int slot) {
  // The sign is tested before the cast, so a slot of -1 is rejected instead of becoming a huge
  // unsigned value. Valid slots run from 0 to kSlotCount - 1.
  return slot >= 0 && static_cast<std::size_t>(slot) < MapAccess::kSlotCount;
}

}  // namespace

void VX_GetSpecificTile(int kindFlag, int tileId, std::string& path, int mode, int slot,
                        std::vector<uint8_t>* bytes) {
  vxApiLog("VX_GetSpecificTile %d %d %s %d %d", kindFlag, tileId, path.c_str(), mode, slot);
  MapAccess* access = MapAccess::getInstance();
  if (access == nullptr) {
    return;
  }
  // The path is cleared only once map access exists, so before start-up the caller's path stays as
  // it was, while a bad slot leaves it empty.
  path.clear();
  if (!isSlot(slot)) {
    return;
  }
  access->getRawTile(tileId, kindFlag, mode, path, static_cast<std::size_t>(slot), bytes,
                     kAllComponents);
}

void VX_SetTileDownloadedCallback(VXTileDownloadedCallback callback) {
  setInterfaceCallback("VX_SetTileDownloadedCallback", kTileDownloadedSlot, callback);
}

void VX_GetTilesInBoundingBox(int kindFlags, int x0, int y0, int x1, int y1,
                              std::vector<std::string>& paths, int mode, int slot, int roadFilter) {
  vxApiLog("VX_GetTilesInBoundingBox %d", kindFlags);
  MapAccess* access = MapAccess::getInstance();
  if (access == nullptr) {
    return;
  }
  // As with single tiles, the caller's list survives only when there is no map access; a bad slot
  // leaves it empty.
  paths.clear();
  if (!isSlot(slot)) {
    return;
  }
  access->getTilesInBoundingBox(TileBox{x0, y0, x1, y1}, kindFlags, mode, paths,
                                static_cast<std::size_t>(slot), roadFilter, kAllComponents);
}

void VX_DeleteAllCache() {
  vxApiLog("VX_DeleteAllCache");
  if (MapAccess* access = MapAccess::getInstance()) {
    access->tileCache().deleteAll();
  }
}

void VX_DeleteCacheOlderThan(long ageSeconds) {
  vxApiLog("VX_DeleteCacheOlderThan %ld", ageSeconds);
  if (MapAccess* access = MapAccess::getInstance()) {
    access->tileCache().deleteOlderThan(ageSeconds);
  }
}

bool VX_SetCacheLimit(uint64_t limitBytes) {
  vxApiLog("VX_SetCacheLimit %llu", static_cast<unsigned long long>(limitBytes));
  MapAccess* access = MapAccess::getInstance();
  // With no map access the limit is refused with false rather than kept for later.
  return access != nullptr && access->tileCache().setLimit(limitBytes);
}

uint64_t VX_GetCacheSize() {
  vxApiLog("VX_GetCacheSize");
  MapAccess* access = MapAccess::getInstance();
  return access != nullptr ? access->tileCache().getSize() : 0;
}
