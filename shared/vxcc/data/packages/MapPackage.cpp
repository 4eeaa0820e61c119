/*
 * Reads one offline map package. open parses the 48-byte header, the text bucket index and three
 * run indexes into memory, checking each count and offset against the file size. Later tile and
 * text reads seek into the file under the package lock, and each read first calls markUsedLocked
 * so the owner's open-file limit can reopen a file it closed. getTile copies a body out under the
 * lock, expands and decodes it outside the lock, and may leave a cache copy. checkPackageFile is a
 * separate, stricter structural walk that keeps no index.
 */
#include "shared/vxcc/data/packages/MapPackage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/cache/DecodedTileBody.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/packages/PackageManager.h"
#include "shared/vxcc/data/formats/StoredTileFile.h"

namespace {

// Kind values are the low two bits of a tile key; kind 3 has no runs, so runsOfKind returns null
// for it.
constexpr uint32_t kPOIKind = 0;
constexpr uint32_t kRoadKind = 1;
constexpr uint32_t kShapeKind = 2;
// Size handed to the payload stream that getTile expands a stored body into.
constexpr size_t kBodyCapacity = 65536;
// A stored body may hold the largest accepted payload and its flag byte.
constexpr uint64_t kLargestBody = DecodeLimits::kTileBucketBytes + 1;

// Header fields in file order: four little-endian 32-bit counts in bytes 0 to 15, then four 64-bit
// offsets in bytes 16 to 47, each the start of a section's bodies.
struct PackageHeader {
  uint32_t textCount = 0;
  uint32_t roadCount = 0;
  uint32_t shapeCount = 0;
  uint32_t poiCount = 0;
  uint64_t textOffset = 0;
  uint64_t roadOffset = 0;
  uint64_t shapeOffset = 0;
  uint64_t poiOffset = 0;
};

// Little-endian whatever the host order: the bytes 01 00 00 00 give 1.
uint32_t loadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Low word first: the first four bytes are the low half, the next four the high half.
uint64_t loadU64(const uint8_t* bytes) {
  return static_cast<uint64_t>(loadU32(bytes)) | static_cast<uint64_t>(loadU32(bytes + 4)) << 32;
}

// A short read returns false and leaves `value` unchanged.
bool readU32(FILE* file, uint32_t& value) {
  uint8_t bytes[4];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
    return false;
  }
  value = loadU32(bytes);
  return true;
}

bool readHeader(FILE* file, PackageHeader& header) {
  uint8_t bytes[MapPackage::kHeaderBytes];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
    return false;
  }
  header.textCount = loadU32(bytes);
  header.roadCount = loadU32(bytes + 4);
  header.shapeCount = loadU32(bytes + 8);
  header.poiCount = loadU32(bytes + 12);
  header.textOffset = loadU64(bytes + 16);
  header.roadOffset = loadU64(bytes + 24);
  header.shapeOffset = loadU64(bytes + 32);
  header.poiOffset = loadU64(bytes + 40);
  return true;
}

// Size of an open regular file, -1 for anything else.
int64_t openFileSize(FILE* file) {
  // Measures the descriptor already open, so the size belongs to the same file that later reads
  // use.
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    return -1;
  }
  return static_cast<int64_t>(info.st_size);
}

// Reads one run index: runs until their counts reach `total`, a run passing it still read
// whole. Every run count is checked against the index bytes left before its offsets are
// allocated, and every running offset against the file size.
bool readRunIndex(FILE* file, uint64_t fileSize, uint32_t total, uint64_t dataOffset,
                  std::vector<TileRun>& runs) {
  // Body offsets run on across all runs: with dataOffset 1000 and sizes 10 and 20, the offsets are
  // 1000 and 1010, and the end is 1030.
  uint64_t running = dataOffset;
  uint64_t remaining = total;
  std::vector<uint8_t> sizes;
  while (remaining > 0) {
    TileRun run;
    if (!readU32(file, run.first) || !readU32(file, run.count)) {
      return false;
    }
    const off_t position = ftello(file);
    // Checked before the resize: a count of 0x40000000 needs 4 GiB of sizes and is accepted only
    // if that many bytes remain after the position.
    if (position < 0 || static_cast<uint64_t>(position) > fileSize ||
        run.count > (fileSize - static_cast<uint64_t>(position)) / 4) {
      return false;
    }
    sizes.resize(static_cast<size_t>(run.count) * 4);
    if (!sizes.empty() && std::fread(sizes.data(), 1, sizes.size(), file) != sizes.size()) {
      return false;
    }
    // One offset more than tiles, so tile i's body spans offsets[i] to offsets[i + 1].
    run.offsets.resize(static_cast<size_t>(run.count) + 1);
    for (uint32_t i = 0; i < run.count; ++i) {
      run.offsets[i] = running;
      running += loadU32(sizes.data() + static_cast<size_t>(i) * 4);
      if (running > fileSize) {
        return false;
      }
    }
    run.offsets[run.count] = running;
    runs.push_back(std::move(run));
    // min stops `remaining` from wrapping when the last run passes `total`; a run with count 0
    // leaves it unchanged and the loop reads the next run.
    remaining -= std::min<uint64_t>(remaining, runs.back().count);
  }
  return true;
}

// The file name after the last "/", cut at its first ".".
std::string packageNameOf(const std::string& path) {
  // Example: "/maps/Europe.v2.tsm" gives "Europe"; a name without "." is kept whole.
  const std::string file = fileNameOf(path);
  return file.substr(0, file.find('.'));
}

// A temporary name no other writer uses: two threads unpacking one tile never share it.
std::string uniqueWriterSuffix() {
  // The counter never repeats a value within the process, and the thread hash keeps the suffixes
  // of different threads apart.
  static std::atomic<uint64_t> counter{0};
  const size_t thread = std::hash<std::thread::id>()(std::this_thread::get_id());
  return ".unpack." + std::to_string(thread) + "." + std::to_string(counter.fetch_add(1));
}

}  // namespace

MapPackage::MapPackage(PackageManager* owner) : owner_(owner) {
  // readIndexes reserves textCount entries, so with this load factor loading the buckets does not
  // rehash.
  buckets_.max_load_factor(1.0f);
}

MapPackage::~MapPackage() {
  // close also drops this package from the owner's open-file table before the object goes.
  close();
}

bool MapPackage::open(const std::string& path) {
  // close takes lock_ itself, so it must run before the lock is taken here; std::shared_mutex is
  // not recursive.
  close();
  std::unique_lock lock(lock_);
  path_ = path;
  name_ = packageNameOf(path);
  FILE* file = std::fopen(path.c_str(), "rb");
  // On failure name_ and path_ stay set and fileSize_ keeps what readIndexes measured, so the
  // package is still listed with that size.
  if (file == nullptr || !readIndexes(file)) {
    if (file != nullptr) {
      std::fclose(file);
    }
    // Listed under its name, without tiles or texts.
    roadRuns_.clear();
    shapeRuns_.clear();
    poiRuns_.clear();
    buckets_.clear();
    engineLogError(EngineLogModule::Core, "MapPackage.open: %s", path.c_str());
    return false;
  }
  // file_ is set before markUsedLocked, so the owner records an open file instead of reopening
  // one.
  file_ = file;
  markUsedLocked();
  return true;
}

bool MapPackage::readIndexes(FILE* file) {
  const int64_t size = openFileSize(file);
  if (size < 0) {
    return false;
  }
  fileSize_ = static_cast<uint64_t>(size);
  PackageHeader header;
  // fileSize_ is kept even when the header read fails.
  if (fileSize_ < kHeaderBytes || !readHeader(file, header)) {
    return false;
  }
  // Coarse bounds before any allocation: a textCount of 2^32 - 1 would need about 34 GB of index
  // and is refused for any smaller file.
  const uint64_t indexSpace = fileSize_ - kHeaderBytes;
  // Every text entry takes 8 index bytes and every tile at least 4.
  if (uint64_t{header.textCount} * 8 > indexSpace || uint64_t{header.roadCount} * 4 > indexSpace ||
      uint64_t{header.shapeCount} * 4 > indexSpace || uint64_t{header.poiCount} * 4 > indexSpace) {
    return false;
  }
  // Only each section's start is checked here; body ends are checked as sizes are added up.
  if (header.textOffset > fileSize_ || header.roadOffset > fileSize_ ||
      header.shapeOffset > fileSize_ || header.poiOffset > fileSize_) {
    return false;
  }
  // The text index is read straight after the header, and the run indexes follow it in the file.
  std::vector<uint8_t> entries(static_cast<size_t>(header.textCount) * 8);
  if (!entries.empty() && std::fread(entries.data(), 1, entries.size(), file) != entries.size()) {
    return false;
  }
  buckets_.reserve(header.textCount);
  uint64_t running = header.textOffset;
  for (uint32_t i = 0; i < header.textCount; ++i) {
    const uint8_t* entry = entries.data() + static_cast<size_t>(i) * 8;
    const uint32_t size32 = loadU32(entry + 4);
    // Example: sizes 5 and 7 from textOffset 100 give entries at 100 and 105, and running reaches
    // 112. A repeated bucket id overwrites its earlier entry, but its size still advances running.
    buckets_[static_cast<int32_t>(loadU32(entry))] = {running, size32};
    running += size32;
    if (running > fileSize_) {
      return false;
    }
  }
  // Road, shape and POI indexes are read in this order, each starting where the previous one
  // stopped.
  return readRunIndex(file, fileSize_, header.roadCount, header.roadOffset, roadRuns_) &&
         readRunIndex(file, fileSize_, header.shapeCount, header.shapeOffset, shapeRuns_) &&
         readRunIndex(file, fileSize_, header.poiCount, header.poiOffset, poiRuns_);
}

void MapPackage::close() {
  std::unique_lock lock(lock_);
  closeLocked();
}

void MapPackage::closeLocked() {
  // The owner's entry is dropped while this package's lock is held, keeping the order package lock
  // then open-file mutex. The owner also closes file_, which makes the next call a no-op.
  if (owner_ != nullptr) {
    owner_->closeFile(this);
  }
  closeFileLocked();
  name_.clear();
  path_.clear();
  fileSize_ = 0;
  roadRuns_.clear();
  shapeRuns_.clear();
  poiRuns_.clear();
  buckets_.clear();
}

void MapPackage::closeFileLocked() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void MapPackage::reopenLocked() {
  // Nothing happens when the file is already open or close emptied the path; a failed fopen leaves
  // file_ null, so readAt then fails.
  if (file_ != nullptr || path_.empty()) {
    return;
  }
  file_ = std::fopen(path_.c_str(), "rb");
  if (file_ == nullptr) {
    engineLogError(EngineLogModule::Core, "MapPackage.open: %s", path_.c_str());
  }
}

void MapPackage::markUsedLocked() {
  // The owner reopens the file through reopenLocked and may first close another package's file to
  // stay under its limit.
  if (owner_ != nullptr) {
    owner_->touch(*this);
  } else {
    reopenLocked();
  }
}

const std::vector<TileRun>* MapPackage::runsOfKind(uint32_t kind) const {
  switch (kind) {
    case kPOIKind:
      return &poiRuns_;
    case kRoadKind:
      return &roadRuns_;
    case kShapeKind:
      return &shapeRuns_;
    default:
      return nullptr;
  }
}

const TileRun* MapPackage::findRun(const std::vector<TileRun>& runs, uint32_t id) {
  // Runs must be sorted by first and must not overlap. partition_point finds the first run that
  // ends past id; the 64-bit sum keeps first + count from wrapping. Example: with runs {0, 10} and
  // {20, 5}, id 22 finds the second run, while id 15 also reaches it but fails first > id.
  const auto run = std::partition_point(runs.begin(), runs.end(), [id](const TileRun& candidate) {
    return uint64_t{candidate.first} + candidate.count <= id;
  });
  if (run == runs.end() || run->first > id) {
    return nullptr;
  }
  return &*run;
}

bool MapPackage::hasTile(uint32_t key) const {
  std::shared_lock lock(lock_);
  // Example: key 41 has kind 41 & 3 = 1 (road) and id 41 >> 2 = 10.
  const std::vector<TileRun>* runs = runsOfKind(key & 3);
  return runs != nullptr && findRun(*runs, key >> 2) != nullptr;
}

bool MapPackage::hasTextBucket(int32_t bucket) const {
  std::shared_lock lock(lock_);
  return buckets_.contains(bucket);
}

bool MapPackage::readAt(uint64_t offset, uint64_t size, std::vector<uint8_t>& bytes, size_t into) {
  // An offset above INT64_MAX would turn negative as off_t, so it is refused. A size of 0 seeks
  // but reads nothing and succeeds.
  if (file_ == nullptr || offset > static_cast<uint64_t>(INT64_MAX) ||
      fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    return false;
  }
  return size == 0 || std::fread(bytes.data() + into, 1, size, file_) == size;
}

DecodedTile MapPackage::getTile(uint32_t version, uint32_t key, uint32_t decodeFlags) {
  const uint32_t kind = key & 3;
  const uint32_t id = key >> 2;
  // Shape and POI bodies are bare LZMA: a flag byte of 1 in front makes every body a
  // stored tile file, decoded (and capped) the one way.
  const size_t flagRoom = kind == kRoadKind ? 0 : 1;
  std::vector<uint8_t> stored;
  {
    // Exclusive, because the seek and read move the file position that every read shares.
    std::unique_lock lock(lock_);
    const std::vector<TileRun>* runs = runsOfKind(kind);
    const TileRun* run = runs != nullptr ? findRun(*runs, id) : nullptr;
    if (run == nullptr) {
      return {};
    }
    const uint64_t offset = run->offsets[id - run->first];
    const uint64_t size = run->offsets[id - run->first + 1] - offset;
    // Checked before the resize, so an oversized recorded size never allocates.
    if (size > kLargestBody) {
      return {};
    }
    // Comes after the lookups, so an absent or oversized tile leaves the open-file order alone.
    markUsedLocked();
    stored.resize(static_cast<size_t>(size) + flagRoom, 1);
    if (!readAt(offset, size, stored, flagRoom)) {
      return {};
    }
  }
  // Expansion and decoding run after the lock is released, so other reads of this package are not
  // held up.
  MemoryStream payload(kBodyCapacity);
  if (!decodeStoredTile(stored.data(), stored.size(), payload)) {
    return {};
  }
  const std::string cacheFolder =
      owner_ != nullptr ? owner_->versionFolder(version) + "cache/" : std::string();
  DecodedTile tile = decodeTileBody(key, payload, decodeFlags, cacheFolder);
  if (tile && payload.size() != 0 && owner_ != nullptr) {
    writeCacheCopy(version, key, payload);
  }
  return tile;
}

void MapPackage::writeCacheCopy(uint32_t version, uint32_t key, const MemoryStream& payload) {
  // The flag byte 0 and the payload go into a per-call temporary file. The target is replaced only
  // after the whole copy was written and closed; on any failure the temporary file is removed.
  const std::string versionFolder = owner_->versionFolder(version);
  makeDirRecursive(versionFolder + "cache/");
  const std::string target = versionFolder + tileCacheFilePath(key);
  const std::string temporary = target + uniqueWriterSuffix();
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    return;
  }
  const uint8_t flag = 0;
  bool written = std::fwrite(&flag, 1, 1, file) == 1 &&
                 std::fwrite(payload.start(), 1, payload.size(), file) == payload.size();
  // fclose is checked too, because buffered writes can fail only when flushed at close.
  written = std::fclose(file) == 0 && written;
  if (!written || !moveFile(temporary, target)) {
    unlink(temporary.c_str());
    return;
  }
  // The reported size counts the flag byte: a 300-byte payload is reported as 301.
  VXCallbackRegistry::instance().invoke<TileCache::TileFileWritten>(
      TileCache::kTileFileWrittenSlot, version, key, static_cast<int64_t>(payload.size()) + 1);
}

bool MapPackage::readText(int32_t bucket, int32_t field, std::string& text) {
  text.clear();
  std::shared_lock lock(lock_);
  const auto found = buckets_.find(bucket);
  if (found == buckets_.end()) {
    return false;
  }
  // texts_ is checked once without textMutex_ and again under it, so one thread loads a bucket
  // while the others wait and then find it loaded.
  if (!texts_.contains(bucket)) {
    std::lock_guard textLock(textMutex_);
    if (damagedBuckets_.contains(bucket)) {
      return false;
    }
    if (!texts_.contains(bucket)) {
      const TextBucketEntry entry = found->second;
      std::vector<uint8_t> bytes;
      // An oversized entry reads nothing and falls through to the damaged case below. It is
      // therefore logged once, and later calls return false at the damaged check.
      if (entry.size <= DecodeLimits::kTileBucketBytes) {
        // The shared lock keeps the file open; the text mutex keeps its position ours.
        markUsedLocked();
        bytes.resize(entry.size);
        if (!readAt(entry.offset, entry.size, bytes, 0)) {
          return false;
        }
      }
      MemoryStream blob(bytes.data(), bytes.size());
      if (entry.size > DecodeLimits::kTileBucketBytes || !texts_.insert(blob, bucket)) {
        damagedBuckets_.insert(bucket);
        engineLogError(EngineLogModule::MapAccess, "Text bucket %d of package %s is damaged",
                       bucket, path_.c_str());
        return false;
      }
    }
  }
  return texts_.getField(field, text, bucket);
}

std::string MapPackage::name() const {
  std::shared_lock lock(lock_);
  return name_;
}

std::string MapPackage::path() const {
  std::shared_lock lock(lock_);
  return path_;
}

uint64_t MapPackage::fileSize() const {
  std::shared_lock lock(lock_);
  return fileSize_;
}

namespace {

// Walks one run index without keeping it; `sum`, when given, adds up every body size.
bool walkRunIndex(FILE* file, uint64_t fileSize, uint32_t total, uint64_t* sum) {
  uint64_t remaining = total;
  while (remaining >= 1) {
    const off_t head = ftello(file);
    uint32_t first = 0;
    uint32_t count = 0;
    if (head < 0 || static_cast<uint64_t>(head) + 8 > fileSize || !readU32(file, first) ||
        !readU32(file, count)) {
      return false;
    }
    // Example: a run header at 48 with count 3 has its sizes end at 48 + 8 + 12 = 68.
    const uint64_t sizesEnd = static_cast<uint64_t>(head) + 8 + uint64_t{count} * 4;
    if (sizesEnd > fileSize) {
      return false;
    }
    if (sum == nullptr) {
      if (fseeko(file, static_cast<off_t>(sizesEnd), SEEK_SET) != 0) {
        return false;
      }
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!readU32(file, size)) {
          return false;
        }
        *sum += size;
      }
    }
    remaining -= std::min<uint64_t>(remaining, count);
  }
  return true;
}

// The header's own conditions: data offsets non-zero, ascending and within the file, and the
// text index within the file.
bool headerFits(const PackageHeader& header, uint64_t fileBytes) {
  return header.textOffset != 0 && header.roadOffset != 0 && header.shapeOffset != 0 &&
         header.poiOffset != 0 && header.textOffset <= header.roadOffset &&
         header.roadOffset <= header.shapeOffset && header.shapeOffset <= header.poiOffset &&
         header.poiOffset <= fileBytes &&
         MapPackage::kHeaderBytes + uint64_t{header.textCount} * 8 <= fileBytes;
}

bool checkOpenPackage(FILE* file, uint64_t fileBytes) {
  PackageHeader header;
  if (!readHeader(file, header) || !headerFits(header, fileBytes)) {
    return false;
  }
  // The road index starts right after the text index, and each walk leaves the position at the
  // start of the next index.
  const uint64_t roadIndex = MapPackage::kHeaderBytes + uint64_t{header.textCount} * 8;
  if (fseeko(file, static_cast<off_t>(roadIndex), SEEK_SET) != 0 ||
      !walkRunIndex(file, fileBytes, header.roadCount, nullptr) ||
      !walkRunIndex(file, fileBytes, header.shapeCount, nullptr)) {
    return false;
  }
  // Starting at poiOffset makes the sum the end of the last POI body. Example: poiOffset 5000 with
  // sizes 300 and 200 gives 5500, which must equal the file size, so no bytes may follow.
  uint64_t poiEnd = header.poiOffset;
  return walkRunIndex(file, fileBytes, header.poiCount, &poiEnd) && poiEnd == fileBytes;
}

}  // namespace

bool checkPackageFile(const std::string& path) {
  // This is the path-based size helper, not the member. Files shorter than the header are refused
  // before they are opened.
  const int64_t size = fileSize(path);
  if (size < static_cast<int64_t>(MapPackage::kHeaderBytes)) {
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  const bool valid = checkOpenPackage(file, static_cast<uint64_t>(size));
  std::fclose(file);
  return valid;
}
