/*
 * Answers height queries from elevation tiles and decides which tiles to download, with all state
 * guarded by one mutex. A query locates the tile and its offset. findTile or findTerrainTile then
 * consult, under the lock, the index, the sample cache, the missing-tile map and the downloader's
 * pending list, and fill a TileDownload. fetchTile or prepareTile start that download once the
 * lock is released. When the index is consulted, a tile it lacks counts as having no data rather
 * than as missing. missingTiles_ remembers tiles not found on disk and whether they were asked
 * for; tileInstalled erases an entry so the file is looked for again.
 */
#include "shared/vxcc/data/elevation/ElevationManager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/elevation/ElevationTile.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"

namespace {

constexpr const char* kIndexFileName = "elevations";
constexpr int32_t kTileUnits = 32768;
constexpr int32_t kTilesPerAxis = 1024;
constexpr double kWorldUnits = 33554432.0;  // 2^25
constexpr int32_t kLargestLevel = 1024;
// The height queries ask for their tiles at the lowest priority.
constexpr int kQueryPriority = 0;
// The terrain's tiles come before other downloads of the same kind.
constexpr int kTerrainPriority = 10;
// Any component's pending download counts.
constexpr uint8_t kAnyComponent = 0xFF;

// Only x and y form the key: tile (3, 5) gives 5 + 1024 * 3 = 3077.
uint32_t cacheKey(int32_t x, int32_t y) {
  return static_cast<uint32_t>(y) + kTilesPerAxis * static_cast<uint32_t>(x);
}

int32_t clampToWorld(int32_t value) {
  // Limits a coordinate to the range 0 to 2^25 - 1.
  return value < 0 ? 0 : (value >= (1 << 25) ? (1 << 25) - 1 : value);
}

}  // namespace

ElevationManager::~ElevationManager() {
  clear();
}

// Resets all per-map state under the lock and loads the current version's index from its meta
// folder. An existing index_ is reused and only cleared.
void ElevationManager::init(const std::string& folder, MapAccess* mapAccess) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
  mapAccess_ = mapAccess;
  tileCache_ = std::make_unique<SampleCache>(kTileCacheCapacity);
  currentTile_.reset();
  currentKey_ = -1;
  currentValid_ = false;
  unreadableLogged_.clear();
  missingTiles_.clear();
  if (index_) {
    index_->clear();
  } else {
    index_ = std::make_unique<ElevationIndex>();
  }
  indexLoaded_ = false;
  // With no map access or version 0, the index stays unloaded; ensureIndex can try again later.
  if (mapAccess_ != nullptr && mapAccess_->currentVersion() != 0) {
    const std::string path =
        mapAccess_->versionRegistry().getMetaPath(mapAccess_->currentVersion()) + kIndexFileName;
    indexLoaded_ = index_->load(path);
  }
  initialized_ = true;
}

// Leaves index_ and tileCache_ null, so every later lookup reports no data until init runs again.
void ElevationManager::clear() {
  std::lock_guard lock(mutex_);
  index_.reset();
  tileCache_.reset();
  currentTile_.reset();
  currentKey_ = -1;
  currentValid_ = false;
  mapAccess_ = nullptr;
  missingTiles_.clear();
  indexLoaded_ = false;
  initialized_ = false;
}

// Also true for versions up to kLastVersionWithoutIndex whose index is not loaded. Then no level
// is found, and every tile is treated as having no data.
bool ElevationManager::isIndexConsultedLocked() const {
  return indexLoaded_ ||
         (mapAccess_ != nullptr && mapAccess_->currentVersion() <= kLastVersionWithoutIndex);
}

bool ElevationManager::isIndexUsable() {
  std::lock_guard lock(mutex_);
  return isIndexConsultedLocked();
}

// Retries the index load for a version that is not yet consulted. After clear, with index_ null,
// it returns false.
bool ElevationManager::ensureIndex() {
  std::lock_guard lock(mutex_);
  if (isIndexConsultedLocked()) {
    return true;
  }
  if (mapAccess_ == nullptr || !index_) {
    return false;
  }
  const std::string path =
      mapAccess_->versionRegistry().getMetaPath(mapAccess_->currentVersion()) + kIndexFileName;
  indexLoaded_ = index_->load(path);
  return indexLoaded_;
}

bool ElevationManager::indexHasTileLocked(const TileAddress& tile) const {
  if (!index_) {
    return false;
  }
  const LevelBitmap* bitmap = index_->levelBitmap(tile.level);
  return bitmap != nullptr && bitmap->hasTile(tile.x, tile.y);
}

bool ElevationManager::indexHasTile(uint32_t tileId) {
  std::lock_guard lock(mutex_);
  return indexHasTileLocked(addressOf(tileId));
}

std::string ElevationManager::folder() {
  std::lock_guard lock(mutex_);
  return folder_;
}

bool ElevationManager::isInitialized() {
  std::lock_guard lock(mutex_);
  return initialized_;
}

uint32_t ElevationManager::tileIdAt(int32_t mercatorX, int32_t mercatorY, int32_t level) {
  // mercatorX >> 15 is the level-1 tile column (32768 units per tile), and dividing by the level
  // gives the level's column. x = 100000 gives column 3 at level 1 and column 1 at level 2. A
  // level of 0 or less gives column 0.
  const int32_t x = level > 0 ? (mercatorX >> 15) / level : 0;
  const int32_t y = level > 0 ? (mercatorY >> 15) / level : 0;
  return idOf({x, y, level});
}

ElevationManager::TileAddress ElevationManager::addressOf(uint32_t tileId) {
  // The id keeps y in the low 10 bits, x in the next 10 and the level in 6 bits above: (2 << 20) |
  // (5 << 10) | 7 is x 5, y 7, level 2.
  return {static_cast<int32_t>(tileId >> 10 & 0x3FF), static_cast<int32_t>(tileId & 0x3FF),
          static_cast<int32_t>(tileId >> 20 & 0x3F)};
}

uint32_t ElevationManager::idOf(const TileAddress& tile) {
  // Only the low six bits of the level and the low ten bits of x and y are kept.
  return (static_cast<uint32_t>(tile.level) & 0x3F) << 20 |
         (static_cast<uint32_t>(tile.x) & 0x3FF) << 10 | (static_cast<uint32_t>(tile.y) & 0x3FF);
}

std::string ElevationManager::tileName(const TileAddress& tile) {
  char name[64];
  // Tile (5, 7) at level 2 becomes "world/x0005y0007l2.hgt".
  std::snprintf(name, sizeof name, "world/x%04dy%04dl%d.hgt", tile.x, tile.y, tile.level);
  return name;
}

bool ElevationManager::locate(double mercatorX, double mercatorY, int32_t level, TileAddress& tile,
                              int32_t& offsetX, int32_t& offsetY) {
  // Written so that NaN fails every comparison and lands outside.
  if (!(mercatorX >= 0.0 && mercatorX < kWorldUnits && mercatorY >= 0.0 &&
        mercatorY < kWorldUnits) ||
      level < 1 || level > kLargestLevel) {
    return false;
  }
  const auto x = static_cast<int32_t>(mercatorX);
  const auto y = static_cast<int32_t>(mercatorY);
  // mercatorX 100000 at level 2 gives tile x 100000 / 32768 / 2 = 1 and offsetX 100000 - 65536 =
  // 34464.
  tile = {x / kTileUnits / level, y / kTileUnits / level, level};
  offsetX = x - tile.x * level * kTileUnits;
  offsetY = y - tile.y * level * kTileUnits;
  return true;
}

std::string ElevationManager::tilePathLocked(const TileAddress& tile) const {
  // Inserts a slash only when the folder lacks one; an empty folder gives the bare tile name.
  if (folder_.empty() || folder_.back() == '/') {
    return folder_ + tileName(tile);
  }
  return folder_ + "/" + tileName(tile);
}

ElevationManager::Missing* ElevationManager::knownMissingLocked(const TileAddress& tile) {
  const auto found = missingTiles_.find(idOf(tile));
  return found != missingTiles_.end() ? &found->second : nullptr;
}

ElevationManager::Missing& ElevationManager::rememberMissingLocked(const TileAddress& tile,
                                                                   Missing state) {
  return missingTiles_[idOf(tile)] = state;
}

void ElevationManager::tileInstalled(uint32_t tileId) {
  std::lock_guard lock(mutex_);
  missingTiles_.erase(tileId);
}

// A tile the consulted index lacks counts as available, because there is nothing to fetch. A tile
// already known missing is answered without touching the disk. Otherwise the file is checked, and
// a miss is remembered: kBlocked when a directory stands in its place, else kUnasked.
bool ElevationManager::isTileAvailableLocked(const TileAddress& tile) {
  if (isIndexConsultedLocked() && !indexHasTileLocked(tile)) {
    return true;
  }
  if (knownMissingLocked(tile) != nullptr) {
    return false;
  }
  const std::string path = tilePathLocked(tile);
  if (isRegularFile(path)) {
    return true;
  }
  rememberMissingLocked(tile, isDirectory(path) ? Missing::kBlocked : Missing::kUnasked);
  return false;
}

bool ElevationManager::isTileAvailable(uint32_t tileId) {
  std::lock_guard lock(mutex_);
  return isTileAvailableLocked(addressOf(tileId));
}

// Returns true only when nothing needs fetching. A pending tile gives false without a second
// request. The download is started after the lock is released, as in fetchTile and prepareTile.
bool ElevationManager::requestTile(uint32_t tileId, uint8_t componentBits, int priority) {
  const TileAddress tile = addressOf(tileId);
  TileDownload download;
  {
    std::lock_guard lock(mutex_);
    if (mapAccess_ != nullptr &&
        mapAccess_->tileDownloader().isPending(tileName(tile), kAnyComponent)) {
      return false;
    }
    if (isTileAvailableLocked(tile)) {
      return true;
    }
    download = {mapAccess_, tile, componentBits, priority, false};
  }
  startDownload(download);
  return false;
}

void ElevationManager::startDownload(const TileDownload& download) {
  if (download.mapAccess != nullptr) {
    download.mapAccess->tileDownloader().downloadTerrain(
        download.tile.x, download.tile.y, download.tile.level, download.componentBits,
        download.priority, download.reportArrival);
  }
}

void ElevationManager::listTilesInBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                                      int32_t firstLevel, int32_t lastLevel,
                                      std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(mutex_);
  // Nothing is listed before an index is loaded, or for an inverted box.
  if (!index_ || index_->isEmpty() || minX > maxX || minY > maxY) {
    return;
  }
  // Clamped to the world: masking a column past its edge would wrap to the other side.
  minX = clampToWorld(minX);
  minY = clampToWorld(minY);
  maxX = clampToWorld(maxX);
  maxY = clampToWorld(maxY);
  for (int32_t level = std::max(firstLevel, 1); level <= std::min(lastLevel, kLargestLevel);
       ++level) {
    const LevelBitmap* bitmap = index_->levelBitmap(level);
    if (bitmap == nullptr) {
      continue;
    }
    // Units shifted by 15 give the level-1 column, and dividing by the level gives the level's
    // column. For minX 0, maxX 200000 at level 2, columns 0 to 3 are scanned.
    for (int32_t x = (minX >> 15) / level; x <= (maxX >> 15) / level; ++x) {
      for (int32_t y = (minY >> 15) / level; y <= (maxY >> 15) / level; ++y) {
        if (bitmap->hasTile(x, y)) {
          // Passing the tile's corner back through tileIdAt yields the same id idOf gives for (x,
          // y, level).
          tileIds.push_back(tileIdAt(x * level * kTileUnits, y * level * kTileUnits, level));
        }
      }
    }
  }
}

ElevationManager::TileSamples ElevationManager::cachedTileLocked(uint32_t key) {
  // A one-entry shortcut ahead of the cache lookup. After init, currentKey_ is -1 and
  // currentValid_ false, so nothing matches.
  if (static_cast<int32_t>(key) == currentKey_ && currentValid_) {
    return currentTile_;
  }
  TileSamples found = tileCache_->find(key, true);
  if (found) {
    currentTile_ = found;
    currentKey_ = static_cast<int32_t>(key);
    currentValid_ = true;
  }
  return found;
}

ElevationTile::Read ElevationManager::readTileLocked(const TileAddress& tile, uint32_t key,
                                                     TileSamples& samples) {
  const std::string path = tilePathLocked(tile);
  auto decoded = std::make_shared<ElevationTile::Samples>();
  const ElevationTile::Read read = ElevationTile::readFile(path, *decoded);
  switch (read) {
    case ElevationTile::Read::kDecoded:
      // currentKey_ was already set to this key by the caller, so only the valid flag is raised
      // here.
      samples = tileCache_->insert(key, std::move(decoded));
      currentTile_ = samples;
      currentValid_ = true;
      break;
    case ElevationTile::Read::kDamaged:
      // Left in place it would never be fetched again and be decoded on every query.
      engineLogError(EngineLogModule::MapAccess, "Elevation tile does not decode, deleted: %s",
                     path.c_str());
      unlink(path.c_str());
      break;
    case ElevationTile::Read::kUnreadable:
      // An unreadable file is logged once per key, not on every query.
      if (unreadableLogged_.insert(key).second) {
        engineLogError(EngineLogModule::MapAccess, "Elevation tile cannot be read, kept: %s",
                       path.c_str());
      }
      break;
    case ElevationTile::Read::kAbsent:
      break;
  }
  return read;
}

// False before init, after clear, or when the consulted index lacks the tile.
bool ElevationManager::mayHoldDataLocked(const TileAddress& tile) const {
  return initialized_ && tileCache_ != nullptr &&
         !(isIndexConsultedLocked() && !indexHasTileLocked(tile));
}

ElevationManager::Lookup ElevationManager::fetchTile(const TileAddress& tile, uint8_t componentBits,
                                                     bool download, TileSamples& samples) {
  TileDownload wanted;
  // wanted is filled only when a download is due; startDownload does nothing while it holds no map
  // access.
  const Lookup lookup = findTile(tile, componentBits, download, samples, wanted);
  startDownload(wanted);
  return lookup;
}

ElevationManager::Lookup ElevationManager::findTile(const TileAddress& tile, uint8_t componentBits,
                                                    bool download, TileSamples& samples,
                                                    TileDownload& wanted) {
  std::lock_guard lock(mutex_);
  if (!mayHoldDataLocked(tile)) {
    return Lookup::kNoData;
  }
  const uint32_t key = cacheKey(tile.x, tile.y);
  samples = cachedTileLocked(key);
  if (samples) {
    return Lookup::kReady;
  }
  // Invalidates the one-entry shortcut before a read. readTileLocked raises currentValid_ again
  // only on a successful decode.
  currentKey_ = static_cast<int32_t>(key);
  currentValid_ = false;
  // A tile known missing is asked for once; its file is looked for again after the
  // downloader installs it.
  Missing* missing = knownMissingLocked(tile);
  if (missing == nullptr) {
    if (mapAccess_ != nullptr &&
        mapAccess_->tileDownloader().isPending(tileName(tile), kAnyComponent)) {
      return Lookup::kQueued;
    }
    const ElevationTile::Read read = readTileLocked(tile, key, samples);
    if (read == ElevationTile::Read::kDecoded) {
      return Lookup::kReady;
    }
    // Whatever else stands in the tile's place is left alone: no download could replace it.
    missing = &rememberMissingLocked(
        tile, read == ElevationTile::Read::kUnreadable ? Missing::kBlocked : Missing::kUnasked);
  }
  // Only an unasked tile is requested, and only once. The first miss with download on marks it
  // kAsked. Later queries return kMissing with no file access until tileInstalled erases the
  // entry. A blocked tile is never requested.
  if (*missing == Missing::kUnasked && download) {
    *missing = Missing::kAsked;
    wanted = {mapAccess_, tile, componentBits, kQueryPriority, false};
  }
  return Lookup::kMissing;
}

ElevationManager::Lookup ElevationManager::prepareTile(const TileAddress& tile, bool download) {
  TileDownload wanted;
  const Lookup lookup = findTerrainTile(tile, download, wanted);
  startDownload(wanted);
  return lookup;
}

ElevationManager::Lookup ElevationManager::findTerrainTile(const TileAddress& tile, bool download,
                                                           TileDownload& wanted) {
  std::lock_guard lock(mutex_);
  if (!mayHoldDataLocked(tile)) {
    return Lookup::kNoData;
  }
  const uint32_t key = cacheKey(tile.x, tile.y);
  if (cachedTileLocked(key)) {
    return Lookup::kReady;
  }
  currentKey_ = static_cast<int32_t>(key);
  currentValid_ = false;
  // The terrain pending test is used, so a pending tile's arrival will be reported through the
  // downloader.
  if (mapAccess_ != nullptr &&
      mapAccess_->tileDownloader().isTerrainPending(tile.x, tile.y, tile.level, kAnyComponent)) {
    return Lookup::kQueued;
  }
  // The no-data case was excluded above, so kReady here means the file is on disk, possibly not
  // yet decoded. A miss leaves a missing entry behind, which the lookup below finds.
  if (isTileAvailableLocked(tile)) {
    return Lookup::kReady;
  }
  // The terrain asks again for a tile it is still missing, each time with its arrival report.
  Missing* missing = knownMissingLocked(tile);
  // Unlike findTile, kAsked does not stop a repeat: each call with download on asks again, at
  // priority 10 and with arrival reporting.
  if (download && missing != nullptr && *missing != Missing::kBlocked) {
    *missing = Missing::kAsked;
    wanted = {mapAccess_, tile, kAllComponents, kTerrainPriority, true};
  }
  return Lookup::kMissing;
}

float ElevationManager::getElevationRaw(double mercatorX, double mercatorY, int32_t level,
                                        uint8_t componentBits, bool download) {
  TileAddress tile;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  if (!locate(mercatorX, mercatorY, level, tile, offsetX, offsetY)) {
    return 0.0f;
  }
  // The handle keeps the samples alive after the lock is released, even if the cache
  // drops them or a reload starts afresh.
  TileSamples samples;
  // The handle filled here is the one the height is read from below.
  switch (fetchTile(tile, componentBits, download, samples)) {
    case Lookup::kNoData:
      return 0.0f;
    case Lookup::kMissing:
    case Lookup::kQueued:
      // Missing and queued tiles return the sentinel, which getElevation turns into 0.
      return kMissingHeight;
    case Lookup::kReady:
      break;
  }
  // column and row select the sample cell. fx and fy are the remainder within it, divided by the
  // level.
  const int32_t spacing = level * ElevationTile::kSpacingSteps;
  const int32_t column = offsetX / spacing;
  const int32_t row = offsetY / spacing;
  // Weights in 64ths of the spacing: exact at level 1, the level of every query.
  const int32_t fx = (offsetX - column * spacing) / level;
  const int32_t fy = (offsetY - row * spacing) / level;
  return ElevationTile::heightAt(*samples, column, row, fx, fy);
}

float ElevationManager::getElevation(double mercatorX, double mercatorY, int32_t level,
                                     uint8_t componentBits, bool download) {
  const float height = getElevationRaw(mercatorX, mercatorY, level, componentBits, download);
  // A missing or queued tile therefore reads as height 0.
  return height == kMissingHeight ? 0.0f : height;
}

int ElevationManager::getTerrainElevation(double mercatorX, double mercatorY, int32_t level,
                                          bool download, float& height, uint32_t& tileId) {
  height = 0.0f;
  TileAddress tile;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  if (!locate(mercatorX, mercatorY, level, tile, offsetX, offsetY)) {
    tileId = 0;
    return kTerrainNoData;
  }
  // The id has the same form as the terrain-installed callback's tile id, so the caller can match
  // arrivals against it.
  tileId = tileIdAt(tile.x * level * kTileUnits, tile.y * level * kTileUnits, level);
  switch (prepareTile(tile, download)) {
    case Lookup::kNoData:
      return kTerrainNoData;
    case Lookup::kMissing:
      return kTerrainMissing;
    case Lookup::kQueued:
      return kTerrainQueued;
    case Lookup::kReady:
      break;
  }
  // With download off, this read starts no second request; if the file then fails to decode, the
  // height stays 0.
  height = getElevation(mercatorX, mercatorY, level, kAllComponents, false);
  return kTerrainReady;
}
