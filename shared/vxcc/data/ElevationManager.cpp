/*
 * Keeps the elevation index of the map access's current version, a tile cache of capacity 100 and
 * the data folder, all under one mutex. init replaces the cache, empties or creates the index and
 * reloads it from the version's meta folder. clear drops everything, and the destructor calls
 * clear. The index is read through indexHasTile, which decodes the same id layout that tileIdAt
 * builds.
 */
#include "shared/vxcc/data/ElevationManager.h"

#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/MapVersionRegistry.h"

namespace {

constexpr const char* kIndexFileName = "elevations";

}  // namespace

ElevationManager::~ElevationManager() {
  clear();
}

void ElevationManager::init(const std::string& folder, MapAccess* mapAccess) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
  mapAccess_ = mapAccess;
  // Each init gets a fresh cache, so tiles of the previous version are not served.
  tileCache_ = std::make_unique<SampleCache>(kTileCacheCapacity);
  if (index_) {
    index_->clear();
  } else {
    index_ = std::make_unique<ElevationIndex>();
  }
  indexLoaded_ = false;
  // Without a map access or a loaded version, the index stays empty and indexLoaded_ stays false.
  if (mapAccess_ != nullptr && mapAccess_->currentVersion() != 0) {
    const std::string path =
        mapAccess_->versionRegistry().getMetaPath(mapAccess_->currentVersion()) + kIndexFileName;
    indexLoaded_ = index_->load(path);
  }
  initialized_ = true;
}

void ElevationManager::clear() {
  std::lock_guard lock(mutex_);
  index_.reset();
  tileCache_.reset();
  mapAccess_ = nullptr;
  indexLoaded_ = false;
  initialized_ = false;
}

bool ElevationManager::isIndexUsable() {
  std::lock_guard lock(mutex_);
  return indexLoaded_ ||
         (mapAccess_ != nullptr && mapAccess_->currentVersion() <= kLastVersionWithoutIndex);
}

bool ElevationManager::indexHasTile(uint32_t tileId) {
  std::lock_guard lock(mutex_);
  if (!index_) {
    return false;
  }
  // Splits the id the way tileIdAt packs it: level from bits 20-25, column from bits 10-19, row
  // from bits 0-9.
  const LevelBitmap* bitmap = index_->levelBitmap(static_cast<int32_t>(tileId >> 20 & 0x3F));
  return bitmap != nullptr && bitmap->hasTile(static_cast<int32_t>(tileId >> 10 & 0x3FF),
                                              static_cast<int32_t>(tileId & 0x3FF));
}

std::string ElevationManager::folder() {
  std::lock_guard lock(mutex_);
  return folder_;
}

bool ElevationManager::isInitialized() {
  std::lock_guard lock(mutex_);
  return initialized_;
}

bool ElevationManager::ensureIndex() {
  return isIndexUsable();
}

uint32_t ElevationManager::tileIdAt(int32_t mercatorX, int32_t mercatorY, int32_t level) {
  // At level 1, mercatorX 100000 gives 100000 >> 15 = 3, so with y 5 the id is 1<<20 | 3<<10 | 5 =
  // 1051653. A level of 0 or below gives column and row 0.
  const int32_t x = level > 0 ? (mercatorX >> 15) / level : 0;
  const int32_t y = level > 0 ? (mercatorY >> 15) / level : 0;
  return (static_cast<uint32_t>(level) & 0x3F) << 20 | (static_cast<uint32_t>(x) & 0x3FF) << 10 |
         (static_cast<uint32_t>(y) & 0x3FF);
}

bool ElevationManager::isTileAvailable(uint32_t /*tileId*/) {
  return true;
}

bool ElevationManager::requestTile(uint32_t /*tileId*/, uint8_t /*componentBits*/,
                                   int /*priority*/) {
  return true;
}

void ElevationManager::listTilesInBox(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      std::vector<uint32_t>&) {}

float ElevationManager::getElevation(double, double, int32_t, uint8_t, bool) {
  return 0.0f;
}

float ElevationManager::getElevationRaw(double, double, int32_t, uint8_t, bool) {
  return 0.0f;
}

int ElevationManager::getTerrainElevation(double, double, int32_t, bool, float& height,
                                          uint32_t& tileId) {
  height = 0.0f;
  tileId = 0;
  return kTerrainNoData;
}
