#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/data/formats/ShapeTile.h"

class MapVersionRegistry;

// One cached tile file: key = tile id << 2 | kind (0 ".spt", 1 ".rng", 2 ".sng").
struct TileCacheEntry {
  uint32_t key = 0;
  uint32_t version = 0;
  int32_t size = 0;
  int32_t lastUse = 0;  // seconds since the epoch
};

// A tile read from the cache: the member of the key's kind is set.
struct DecodedTile {
  std::shared_ptr<POITile> poi;
  std::shared_ptr<RoadTile> road;
  std::shared_ptr<ShapeTile> shape;

  explicit operator bool() const { return poi || road || shape; }
};

// The tiles and text buckets in the cache folders of the loaded map versions: reads and
// decodes them, and keeps the files' total size under a limit by deleting the least
// recently used ones.
//
// One mutex guards the bookkeeping; tiles are read and decoded outside it, so several
// threads may read at once. The tile-file slot's mutex comes before the cache's: the slot
// calls addEntry while holding it, so the cache never waits for the slot.
class TileCache {
 public:
  static constexpr size_t kTileFileWrittenSlot = 35;
  static constexpr uint64_t kDefaultLimit = 262144000;
  static constexpr uint64_t kMinimumLimit = 10485760;
  static constexpr uint64_t kMaximumLimit = 524288000;
  // The signature of the tile-file slot: a tile file of the version was written.
  using TileFileWritten = void (*)(uint32_t version, uint32_t key, int64_t size);

  // `slotVersions` answers the versions of the owner's slots in slot order (0 for an
  // empty slot); the cache folders of those versions are scanned.
  TileCache(MapVersionRegistry& registry, std::function<std::vector<uint32_t>()> slotVersions);
  ~TileCache();
  TileCache(const TileCache&) = delete;
  TileCache& operator=(const TileCache&) = delete;

  // Empties the text cache and takes the current data folder; the first time it is set,
  // scans the cache folders. Then makes this the cache the tile-file slot reports to.
  void reload();

  bool hasTile(uint32_t version, uint32_t key) const;
  // The decoded tile, or none when the file is missing, empty, damaged or does not
  // decode. A road tile's ".wng" companion is read from the same version's cache folder.
  DecodedTile getTile(uint32_t version, uint32_t key, uint32_t options);
  // Field `field` (from 1) of a text bucket; false when missing. The buffer form copies
  // at most bufferSize - 1 bytes and a terminating zero.
  bool getText(uint32_t version, int32_t bucket, int32_t field, char* buffer, size_t bufferSize);
  bool getText(uint32_t version, int32_t bucket, int32_t field, std::string& text);

  // Records a written file (replacing the entry of the same version and key; a negative
  // size, a missing file, is ignored), then enforces the limit.
  void addEntry(uint32_t version, uint32_t key, int64_t size);
  // The slot's callback: forwards to the cache that reloaded last.
  static void onTileFileWritten(uint32_t version, uint32_t key, int64_t size);

  void deleteAll();
  void deleteOlderThan(int64_t ageSeconds);
  // Accepted (true) from 10 MiB to 500 MiB, both included; the limit is then enforced.
  bool setLimit(uint64_t limit);
  uint64_t getSize() const;
  uint64_t getLimit() const;
  // Entries least recently used first; for tests and tools.
  std::vector<TileCacheEntry> entries() const;

  // "<root><version>/cache/<name>"; empty when the root is not set.
  std::string cacheFilePath(uint32_t version, const std::string& name) const;

 private:
  using EntryList = std::list<TileCacheEntry>;
  using EntryKey = std::pair<uint32_t, uint32_t>;  // version, key

  void scanFoldersLocked();
  void enforceLimitLocked();
  void touch(uint32_t version, uint32_t key);
  // Removes the entry's file (never a folder, never through a link) and the entry.
  EntryList::iterator evictLocked(EntryList::iterator entry);
  void clearTextsLocked();
  bool loadBucketLocked(uint32_t version, int32_t bucket);
  // Makes the bucket present in the blob cache, loading it when needed.
  bool bucketReadyLocked(uint32_t version, int32_t bucket);

  MapVersionRegistry& registry_;
  std::function<std::vector<uint32_t>()> slotVersions_;
  mutable std::mutex mutex_;
  std::string root_;
  uint64_t limit_ = kDefaultLimit;
  uint64_t size_ = 0;
  KeyedBlobCache texts_;
  int32_t lastBucket_ = 0;
  uint32_t lastVersion_ = 0;
  // Buckets are keyed by id only, so the text cache holds one version's buckets.
  uint32_t textsVersion_ = 0;
  EntryList entries_;
  std::map<EntryKey, EntryList::iterator> entryIndex_;
};
