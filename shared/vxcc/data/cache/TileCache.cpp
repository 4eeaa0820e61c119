/*
 * Tracks the tile files kept in each map version's cache folder. They sit in a list ordered oldest
 * to newest by last use, with an index from (version, key) to list position and a running byte
 * total. reload sets the data root and scans the folders when a root first appears. It also routes
 * the tile-written callback here; that callback adds entries and evicts the oldest files down to
 * 75 % of the limit. getTile reads and decodes a file and moves its entry to the newest end. Text
 * buckets load from .tstext files into texts_. One mutex guards all of this, and methods ending in
 * Locked expect it to be held.
 */
#include "shared/vxcc/data/cache/TileCache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/cache/DecodedTileBody.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"

namespace {

constexpr uint32_t kShapeKind = 2;
constexpr const char* kKindSuffixes[] = {"spt", "rng", "sng"};
// Sizes are kept as int32, so larger files are skipped when scanning and capped when added.
constexpr int64_t kLargestEntryFile = (int64_t{1} << 31) - 1;
constexpr size_t kBodyCapacity = 65536;

// The instance the static callback forwards to; reload sets it, and the destructor clears it only
// while it still points here.
std::atomic<TileCache*> engineTileCache{nullptr};

// "<id>.<kind suffix>" for a key of kind 0 to 2.
std::string tileFileName(uint32_t key) {
  // E.g. key 41 gives "10.rng".
  return std::to_string(key >> 2) + "." + kKindSuffixes[key & 3];
}

int32_t now() {
  return static_cast<int32_t>(std::time(nullptr));
}

// "<decimal u32>.<rng|sng|spt>" and nothing else; the key, or false.
bool parseTileFileName(const char* name, uint32_t& key) {
  uint64_t id = 0;
  const char* p = name;
  // The id is checked after each digit, so "4294967296.rng" is refused.
  for (; *p >= '0' && *p <= '9'; ++p) {
    id = id * 10 + static_cast<uint64_t>(*p - '0');
    if (id > UINT32_MAX) {
      return false;
    }
  }
  // At least one digit must come before the dot.
  if (p == name || *p != '.') {
    return false;
  }
  for (uint32_t kind = 0; kind < 3; ++kind) {
    // The whole remainder must match, so "10.rng.tmp" is refused.
    if (std::strcmp(p + 1, kKindSuffixes[kind]) == 0) {
      key = static_cast<uint32_t>(id << 2) | kind;
      return true;
    }
  }
  return false;
}

}  // namespace

TileCache::TileCache(MapVersionRegistry& registry,
                     std::function<std::vector<uint32_t>()> slotVersions)
    : registry_(registry), slotVersions_(std::move(slotVersions)) {}

TileCache::~TileCache() {
  TileCache* self = this;
  engineTileCache.compare_exchange_strong(self, nullptr);
}

void TileCache::reload() {
  {
    std::lock_guard lock(mutex_);
    clearTextsLocked();
    const bool wasEmpty = root_.empty();
    root_ = registry_.getCurrentDataFolder();
    // Scans only on the reload that first finds a root; later reloads keep the entries already
    // held.
    if (wasEmpty && !root_.empty()) {
      scanFoldersLocked();
    }
  }
  // Done after the lock is released, so the callback can take it.
  engineTileCache.store(this);
  VXCallbackRegistry::instance().set(kTileFileWrittenSlot, &TileCache::onTileFileWritten);
}

void TileCache::onTileFileWritten(uint32_t version, uint32_t key, int64_t size) {
  TileCache* cache = engineTileCache.load();
  if (cache != nullptr) {
    cache->addEntry(version, key, size);
  }
}

std::string TileCache::cacheFilePath(uint32_t version, const std::string& name) const {
  std::lock_guard lock(mutex_);
  // An empty root means no data folder has been found yet; callers treat the empty path as no
  // cache.
  if (root_.empty()) {
    return {};
  }
  return root_ + versionFolderName(version) + "/cache/" + name;
}

void TileCache::scanFoldersLocked() {
  for (const uint32_t version : slotVersions_()) {
    if (version == 0) {
      continue;
    }
    const std::string folder = root_ + versionFolderName(version) + "/cache/";
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
      continue;
    }
    while (const dirent* entry = readdir(listing)) {
      uint32_t key = 0;
      struct stat info;
      if (!parseTileFileName(entry->d_name, key) ||
          lstat((folder + entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
          info.st_size > kLargestEntryFile) {
        continue;
      }
      const EntryKey id{version, key};
      if (entryIndex_.contains(id)) {
        continue;
      }
      entries_.push_back(
          {key, version, static_cast<int32_t>(info.st_size), static_cast<int32_t>(info.st_atime)});
      entryIndex_[id] = std::prev(entries_.end());
      size_ += static_cast<uint64_t>(info.st_size);
    }
    closedir(listing);
  }
  // std::list::sort is stable.
  entries_.sort(
      [](const TileCacheEntry& a, const TileCacheEntry& b) { return a.lastUse < b.lastUse; });
}

bool TileCache::hasTile(uint32_t version, uint32_t key) const {
  const uint32_t kind = key & 3;
  if (kind > kShapeKind) {
    return false;
  }
  const std::string cacheFolder = cacheFilePath(version, "");
  return !cacheFolder.empty() && isRegularFile(cacheFolder + tileFileName(key));
}

DecodedTile TileCache::getTile(uint32_t version, uint32_t key, uint32_t options) {
  if ((key & 3) > kShapeKind) {
    return {};
  }
  const std::string cacheFolder = cacheFilePath(version, "");
  if (cacheFolder.empty()) {
    return {};
  }
  MemoryStream body(kBodyCapacity);
  if (!readStoredTileFile(cacheFolder + tileFileName(key), body)) {
    return {};
  }
  DecodedTile tile = decodeTileBody(key, body, options, cacheFolder);
  // A damaged file yields no tile and keeps its old place in the list.
  if (!tile) {
    return {};
  }
  touch(version, key);
  return tile;
}

void TileCache::touch(uint32_t version, uint32_t key) {
  std::lock_guard lock(mutex_);
  const auto found = entryIndex_.find({version, key});
  if (found == entryIndex_.end()) {
    return;
  }
  found->second->lastUse = now();
  // Moves the entry to the newest end; files never scanned or added have no entry and stay
  // untracked.
  entries_.splice(entries_.end(), entries_, found->second);
}

void TileCache::clearTextsLocked() {
  texts_.clear();
  // Resetting the last bucket forces the next text read to check texts_ again.
  lastBucket_ = 0;
  lastVersion_ = 0;
}

bool TileCache::loadBucketLocked(uint32_t version, int32_t bucket) {
  // texts_ holds one version's buckets, so switching versions drops them all.
  if (version != textsVersion_) {
    texts_.clear();
    textsVersion_ = version;
  }
  if (texts_.contains(bucket)) {
    return true;
  }
  const std::string path =
      root_ + versionFolderName(version) + "/cache/" + std::to_string(bucket) + ".tstext";
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  MemoryStream blob(kBodyCapacity);
  uint8_t chunk[65536];
  size_t got = 0;
  bool complete = true;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    if (!blob.consume(chunk, got)) {
      complete = false;
      break;
    }
  }
  complete = complete && std::ferror(file) == 0;
  std::fclose(file);
  // A partial read, whether from a failed consume or a read error, is never inserted.
  if (!complete) {
    return false;
  }
  if (!texts_.insert(blob, bucket)) {
    // A damaged bucket is removed so that it can be fetched again.
    engineLogError(EngineLogModule::MapAccess, "Text bucket %d of version %u is damaged", bucket,
                   version);
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool TileCache::bucketReadyLocked(uint32_t version, int32_t bucket) {
  // Fast path: same bucket and version as the last success, and still held in texts_.
  if (bucket != lastBucket_ || version != lastVersion_ || !texts_.contains(bucket)) {
    if (root_.empty() || !loadBucketLocked(version, bucket)) {
      return false;
    }
    // Only successful loads are remembered.
    lastBucket_ = bucket;
    lastVersion_ = version;
  }
  return true;
}

bool TileCache::getText(uint32_t version, int32_t bucket, int32_t field, std::string& text) {
  std::lock_guard lock(mutex_);
  return bucketReadyLocked(version, bucket) && texts_.getField(field, text, bucket);
}

bool TileCache::getText(uint32_t version, int32_t bucket, int32_t field, char* buffer,
                        size_t bufferSize) {
  // Room is needed for the terminator.
  if (bufferSize == 0) {
    return false;
  }
  std::string text;
  bool found = false;
  {
    // Loaded and read in one locked section: another thread loading other buckets in
    // between could evict this one, and a present text would read as absent.
    std::lock_guard lock(mutex_);
    if (!bucketReadyLocked(version, bucket)) {
      return false;
    }
    found = texts_.getField(field, text, bucket);
  }
  // Truncates to fit; e.g. bufferSize 4 turns "hello" into "hel", and found still reports true.
  const size_t length = std::min(text.size(), bufferSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return found;
}

void TileCache::addEntry(uint32_t version, uint32_t key, int64_t size) {
  if (size < 0) {
    return;
  }
  std::lock_guard lock(mutex_);
  const EntryKey id{version, key};
  const auto found = entryIndex_.find(id);
  if (found != entryIndex_.end()) {
    // A rewritten file drops its old size first, so it is counted once and moves to the newest
    // end.
    size_ -= static_cast<uint64_t>(static_cast<uint32_t>(found->second->size));
    entries_.erase(found->second);
  }
  const auto size32 = static_cast<int32_t>(std::min<int64_t>(size, kLargestEntryFile));
  entries_.push_back({key, version, size32, now()});
  entryIndex_[id] = std::prev(entries_.end());
  size_ += static_cast<uint64_t>(size32);
  // The new entry sits at the newest end, so it is evicted last.
  enforceLimitLocked();
}

TileCache::EntryList::iterator TileCache::evictLocked(EntryList::iterator entry) {
  // Without a root, only the bookkeeping is dropped.
  if (!root_.empty()) {
    const std::string path =
        root_ + versionFolderName(entry->version) + "/cache/" + tileFileName(entry->key);
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
      // A folder with a tile's name is left on disk but still dropped from the list.
      if (S_ISDIR(info.st_mode)) {
        engineLogError(EngineLogModule::MapAccess, "Cache entry is a folder, left: %s",
                       path.c_str());
      } else {
        unlink(path.c_str());
      }
    }
  }
  // Clamped so the total cannot wrap below zero.
  size_ -= std::min(size_, static_cast<uint64_t>(static_cast<uint32_t>(entry->size)));
  entryIndex_.erase({entry->version, entry->key});
  // Answers the next entry, letting callers evict while iterating.
  return entries_.erase(entry);
}

void TileCache::enforceLimitLocked() {
  // A zero limit means no limit; e.g. limit 1000 and size 1200 evict oldest first until the size
  // is at most 750.
  if (limit_ == 0 || size_ <= limit_) {
    return;
  }
  const uint64_t target = limit_ * 75 / 100;
  auto entry = entries_.begin();
  while (size_ > target && entry != entries_.end()) {
    entry = evictLocked(entry);
  }
}

void TileCache::deleteAll() {
  std::lock_guard lock(mutex_);
  auto entry = entries_.begin();
  while (entry != entries_.end()) {
    entry = evictLocked(entry);
  }
  // Zeroed outright, so nothing remains counted even where an entry's recorded size fell short of
  // what was counted.
  size_ = 0;
  clearTextsLocked();
}

void TileCache::deleteOlderThan(int64_t ageSeconds) {
  if (ageSeconds < 0) {
    return;
  }
  std::lock_guard lock(mutex_);
  // E.g. now 1000 and age 100 evict entries last used at 900 or earlier; the loop stops at the
  // first newer entry, relying on oldest-first order.
  const int64_t threshold = now() - ageSeconds;
  auto entry = entries_.begin();
  while (entry != entries_.end() && entry->lastUse <= threshold) {
    entry = evictLocked(entry);
  }
}

bool TileCache::setLimit(uint64_t limit) {
  // An out-of-range limit is refused and the old one kept.
  if (limit < kMinimumLimit || limit > kMaximumLimit) {
    return false;
  }
  std::lock_guard lock(mutex_);
  limit_ = limit;
  enforceLimitLocked();
  return true;
}

uint64_t TileCache::getSize() const {
  std::lock_guard lock(mutex_);
  return size_;
}

uint64_t TileCache::getLimit() const {
  std::lock_guard lock(mutex_);
  return limit_;
}

std::vector<TileCacheEntry> TileCache::entries() const {
  std::lock_guard lock(mutex_);
  // Copied under the lock, oldest first.
  return {entries_.begin(), entries_.end()};
}
