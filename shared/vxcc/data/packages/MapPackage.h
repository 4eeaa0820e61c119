#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"
#include "shared/vxcc/data/cache/TileCache.h"

class PackageManager;

// Consecutive tile ids of one kind stored back to back: offsets[i] is where the body of
// tile first + i starts, offsets[count] where the last body ends.
struct TileRun {
  uint32_t first = 0;
  uint32_t count = 0;
  std::vector<uint64_t> offsets;
};

// Where one text bucket's body lies in the package file.
struct TextBucketEntry {
  uint64_t offset = 0;
  uint32_t size = 0;
};

// Reader of one offline map package file (".tsm"): a 48-byte header, a text bucket index,
// road, shape and POI run indexes, then the bodies. The indexes are read once and stay in
// memory; the file itself may be closed by the owner's open-file limit and is reopened on
// the next read.
//
// Every count, size and offset of the indexes is checked against the file size before
// anything is allocated, so a damaged file fails to open instead of steering a read.
//
// Lock order: this package's lock, then the owner's open-file mutex. The owner closes
// another package's file only when it can take that package's lock at once, so a file is
// never closed while it is read.
class MapPackage {
 public:
  static constexpr uint64_t kHeaderBytes = 48;

  // `owner` may be null: then no open-file limit applies and no cache copies are written.
  explicit MapPackage(PackageManager* owner = nullptr);
  ~MapPackage();
  MapPackage(const MapPackage&) = delete;
  MapPackage& operator=(const MapPackage&) = delete;

  // Forgets what the object held, then opens the file and reads its indexes. A file that
  // does not open or whose indexes do not fit in it logs "MapPackage.open: <path>" and
  // leaves the object without tiles. The name is the file name up to its first ".".
  bool open(const std::string& path);
  // Closes the file and empties name, path and indexes.
  void close();

  // Tile key: id << 2 | kind (0 POI, 1 road, 2 shape; 3 is never in a package).
  bool hasTile(uint32_t key) const;
  // The tile decoded, or none when it is absent, does not expand or does not decode. An
  // expanded, non-empty tile is also left in the version's cache folder as "0 + payload"
  // and reported through the tile-file slot with its file size.
  DecodedTile getTile(uint32_t version, uint32_t key, uint32_t decodeFlags);
  bool hasTextBucket(int32_t bucket) const;
  // Field `field` (from 1) of text bucket `bucket`; false with an empty text when the
  // bucket or field is missing, or the bucket is damaged (logged once).
  bool readText(int32_t bucket, int32_t field, std::string& text);

  std::string name() const;
  std::string path() const;
  uint64_t fileSize() const;

 private:
  friend class PackageManager;

  // The runs of a key's kind, or null for kind 3.
  const std::vector<TileRun>* runsOfKind(uint32_t kind) const;
  // The run holding the id, or null.
  static const TileRun* findRun(const std::vector<TileRun>& runs, uint32_t id);
  bool readIndexes(FILE* file);
  void closeLocked();
  // Under the package lock: registers the use with the owner, which reopens the file when
  // its limit closed it; without an owner the file is reopened here.
  void markUsedLocked();
  // Under the package lock, called by the owner.
  void reopenLocked();
  void closeFileLocked();
  bool isFileOpenLocked() const { return file_ != nullptr; }
  // Reads `size` bytes at `offset` into `bytes` from index `into` on; under the lock.
  bool readAt(uint64_t offset, uint64_t size, std::vector<uint8_t>& bytes, size_t into);
  void writeCacheCopy(uint32_t version, uint32_t key, const MemoryStream& payload);

  PackageManager* owner_;
  FILE* file_ = nullptr;
  std::vector<TileRun> roadRuns_;
  std::vector<TileRun> shapeRuns_;
  std::vector<TileRun> poiRuns_;
  std::unordered_map<int32_t, TextBucketEntry> buckets_;
  KeyedBlobCache texts_;
  // Guards the file, its position and the indexes.
  mutable std::shared_mutex lock_;
  // Serialises first loads of text buckets; guards damagedBuckets_.
  std::mutex textMutex_;
  std::unordered_set<int32_t> damagedBuckets_;
  std::string name_;
  std::string path_;
  uint64_t fileSize_ = 0;
};

// The structure check before installing: header, complete indexes within the file, data
// offsets non-zero and ascending, and the last POI body ending exactly at the file's end.
bool checkPackageFile(const std::string& path);
