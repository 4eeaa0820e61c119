/*
 * Loads an elevation index file into one bitmap per tile level. load reads the header, checks the
 * entry table against the file size, then for each entry finds or creates the level's bitmap
 * through levelBitmapOrNew. The size of that bitmap fixes how many bytes are read at the entry's
 * offset. levels_ maps a level to its position in bitmaps_, and lookups return pointers into that
 * vector. Any failure clears both maps, so a failed load leaves an empty index.
 */
#include "shared/vxcc/data/elevation/ElevationIndex.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int32_t kWorldTilesPerAxis = 1024;
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kTableOffsetAt = 8;
constexpr std::size_t kEntryCountAt = 16;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kEntryBitmapOffsetAt = 8;

// Assembles the value byte by byte, so the result does not depend on the host's byte order.
uint32_t readU32At(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A short read counts as failure, the same as a failed seek.
bool readAt(FILE* file, uint64_t offset, void* out, std::size_t length) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(out, 1, length, file) == length;
}

}  // namespace

LevelBitmap::LevelBitmap(int32_t tileLevel) : level(tileLevel) {
  // level & (level - 1) is zero only for powers of two. Level 4, for example, gives 256 tiles per
  // axis, shift 8, 65536 bits and 2048 words.
  if (tileLevel < 1 || tileLevel > kWorldTilesPerAxis || (tileLevel & (tileLevel - 1)) != 0) {
    return;
  }
  tilesPerAxis = kWorldTilesPerAxis / tileLevel;
  // Because tilesPerAxis is a power of two, the loop ends at exactly its log2: level 1 gives 1024
  // per axis and shift 10.
  while ((1 << shift) < tilesPerAxis) {
    ++shift;
  }
  bitCount = tilesPerAxis * tilesPerAxis;
  bits.assign((static_cast<std::size_t>(bitCount) + 31) / 32, 0);
  valid = true;
}

bool LevelBitmap::hasTile(int32_t x, int32_t y) const {
  if (!valid || x < 0 || y < 0 || x >= tilesPerAxis || y >= tilesPerAxis) {
    return false;
  }
  // Since y < tilesPerAxis, x << shift | y equals x * tilesPerAxis + y. At level 512 (2 per axis,
  // shift 1), tile (1, 1) is bit 3 of word 0.
  const auto bit = static_cast<uint32_t>(x) << shift | static_cast<uint32_t>(y);
  return (bits[bit >> 5] >> (bit & 31) & 1) != 0;
}

void ElevationIndex::clear() {
  levels_.clear();
  bitmaps_.clear();
}

const LevelBitmap* ElevationIndex::levelBitmap(int32_t level) const {
  const auto found = levels_.find(level);
  // Positions are stored rather than pointers, because adding a level can reallocate bitmaps_.
  return found == levels_.end() ? nullptr : &bitmaps_[found->second];
}

LevelBitmap* ElevationIndex::levelBitmapOrNew(int32_t level) {
  const auto found = levels_.find(level);
  if (found != levels_.end()) {
    return &bitmaps_[found->second];
  }
  LevelBitmap bitmap(level);
  if (!bitmap.valid) {
    return nullptr;
  }
  // The current size is the position the pushed bitmap will take.
  levels_[level] = bitmaps_.size();
  bitmaps_.push_back(std::move(bitmap));
  return &bitmaps_.back();
}

bool ElevationIndex::load(const std::string& path) {
  clear();
  File file(std::fopen(path.c_str(), "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
    return false;
  }
  const long end = std::ftell(file.get());
  if (end < 0) {
    return false;
  }
  const auto size = static_cast<uint64_t>(end);
  uint8_t header[kHeaderBytes];
  if (size < kHeaderBytes || !readAt(file.get(), 0, header, kHeaderBytes)) {
    return false;
  }
  const uint64_t tableOffset = readU32At(header + kTableOffsetAt);
  const uint64_t count = readU32At(header + kEntryCountAt);
  // This returns before the bounds check, so a zero count is accepted whatever table offset the
  // header holds.
  if (count == 0) {
    return true;
  }
  // The count is compared against the remaining bytes divided by the entry size, so no product can
  // overflow. With size 100 and offset 36, at most 4 entries fit.
  if (tableOffset > size || count > (size - tableOffset) / kEntryBytes) {
    return false;
  }
  std::vector<uint8_t> table(static_cast<std::size_t>(count * kEntryBytes));
  if (!readAt(file.get(), tableOffset, table.data(), table.size())) {
    return false;
  }
  for (std::size_t entry = 0; entry < count; ++entry) {
    const uint8_t* fields = table.data() + entry * kEntryBytes;
    const auto level = static_cast<int32_t>(readU32At(fields));
    const uint64_t bitmapOffset = readU32At(fields + kEntryBitmapOffsetAt);
    // A level listed twice reuses its bitmap, and the later entry overwrites every word. A level
    // that is not a valid power of two fails the whole load.
    LevelBitmap* bitmap = levelBitmapOrNew(level);
    if (bitmap == nullptr) {
      clear();
      return false;
    }
    // The read length follows from the level, not from the file. Level 1 gives 32768 words, which
    // is 131072 bytes.
    const uint64_t bytes = bitmap->wordCount() * sizeof(uint32_t);
    if (bitmapOffset > size || bytes > size - bitmapOffset) {
      clear();
      return false;
    }
    std::vector<uint8_t> raw(static_cast<std::size_t>(bytes));
    if (!readAt(file.get(), bitmapOffset, raw.data(), raw.size())) {
      clear();
      return false;
    }
    for (std::size_t word = 0; word < bitmap->wordCount(); ++word) {
      bitmap->bits[word] = readU32At(raw.data() + word * sizeof(uint32_t));
    }
  }
  return true;
}
