/*
 * Parses one texture package file into its region and an in-memory tile index, then answers tile
 * lookups from that index. read checks both magics and every size bound and builds the index in a
 * local map. Only when all of that succeeds does it replace the object's region, count, map and
 * path, so a failed read leaves an earlier load intact. find consults only what read stored and
 * never touches the file.
 */
#include "shared/vxcc/data/packages/TxgPackageInfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace {

// Little-endian whatever the host order: bytes 01 02 00 00 give 0x0201.
uint32_t loadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool readAt(FILE* file, uint64_t offset, void* out, size_t length) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
         std::fread(out, 1, length, file) == length;
}

// Tiles of level 22 and above have sides below one unit; they are never in a package.
constexpr uint32_t kTopLevelShift = 22;

}  // namespace

bool TxgPackageInfo::read(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  struct stat info {};
  bool valid = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 7;
  const auto size = static_cast<uint64_t>(valid ? info.st_size : 0);
  uint8_t head[kHeaderBytes];
  uint8_t tail[4];
  // The tail is checked before the header, so the header read comes last and leaves the file
  // position at byte 24, where the entry table read below begins.
  valid = valid && readAt(file, size - 4, tail, sizeof tail) && loadU32(tail) == kMagic &&
          size >= kHeaderBytes + 4 && readAt(file, 0, head, sizeof head) && loadU32(head) == kMagic;
  // Header layout is magic, minX, minY, maxX, maxY, then the entry count, four bytes each.
  const uint32_t count = valid ? loadU32(head + 20) : 0;
  // Every entry must fit between the header and the trailing magic before any reservation.
  valid = valid && count <= (size - kHeaderBytes - 4) / kEntryBytes;
  std::vector<uint8_t> entries(valid ? static_cast<size_t>(count) * kEntryBytes : 0);
  valid = valid && (entries.empty() ||
                    std::fread(entries.data(), 1, entries.size(), file) == entries.size());
  std::fclose(file);
  if (!valid) {
    return false;
  }
  std::unordered_map<TxgTileKey, TxgTileData, TxgTileKeyHash> tiles;
  tiles.max_load_factor(1.0f);
  // Reserving twice the count at a load factor of 1 leaves at least two buckets per entry, so the
  // inserts below never rehash.
  tiles.reserve(static_cast<size_t>(count) * 2);
  for (uint32_t i = 0; i < count; ++i) {
    // Each 20-byte entry holds row, column, level, offset and length, four bytes each; row and
    // column keep only their low 16 bits.
    const uint8_t* entry = entries.data() + static_cast<size_t>(i) * kEntryBytes;
    const TxgTileData data{loadU32(entry + 12), loadU32(entry + 16)};
    // Summed in 64 bits so the end cannot wrap. Data may end exactly at the trailing magic, and
    // one bad entry rejects the whole file before any member changes.
    if (uint64_t{data.offset} + data.length > size - 4) {
      return false;
    }
    const TxgTileKey key{static_cast<uint16_t>(loadU32(entry)),
                         static_cast<uint16_t>(loadU32(entry + 4)), loadU32(entry + 8)};
    // A repeated key keeps the last entry's data.
    tiles[key] = data;
  }
  minX_ = static_cast<int32_t>(loadU32(head + 4));
  minY_ = static_cast<int32_t>(loadU32(head + 8));
  maxX_ = static_cast<int32_t>(loadU32(head + 12));
  maxY_ = static_cast<int32_t>(loadU32(head + 16));
  entryCount_ = count;
  tiles_ = std::move(tiles);
  path_ = path;
  return true;
}

bool TxgPackageInfo::find(const TxgTileKey& key, TxgTileData& data) const {
  if (key.level > kTopLevelShift) {
    return false;
  }
  const auto found = tiles_.find(key);
  if (found == tiles_.end()) {
    return false;
  }
  // Levels above 22 were refused earlier, so the shift is never negative. Example: level 20 gives
  // side 4, and column 3 spans x 8 to 12; with edges counted, a region whose minX is 12 still
  // matches.
  const int64_t side = int64_t{1} << (kTopLevelShift - key.level);
  const int64_t x0 = (int64_t{key.column} - 1) * side;
  const int64_t y0 = (int64_t{key.row} - 1) * side;
  if (x0 + side < minX_ || x0 > maxX_ || y0 + side < minY_ || y0 > maxY_) {
    return false;
  }
  data = found->second;
  return true;
}
