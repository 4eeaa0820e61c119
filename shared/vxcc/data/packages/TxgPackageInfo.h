#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

// A texture tile's address in a texture package: only the low 16 bits of row and column
// count.
struct TxgTileKey {
  uint16_t row = 0;
  uint16_t column = 0;
  uint32_t level = 0;

  bool operator==(const TxgTileKey&) const = default;
};

struct TxgTileKeyHash {
  size_t operator()(const TxgTileKey& key) const {
    return std::hash<uint64_t>()(uint64_t{key.row} | uint64_t{key.column} << 16 |
                                 uint64_t{key.level} << 32);
  }
};

// Where a tile's ".txp" bytes lie in the package file.
struct TxgTileData {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// One loaded texture package (".txg"): its region in engine units and the index of its
// tiles. The file starts and ends with the magic 0x01ABCDEF; every entry's data lies
// between the index and the trailing magic.
class TxgPackageInfo {
 public:
  static constexpr uint32_t kMagic = 0x01ABCDEF;
  static constexpr uint64_t kHeaderBytes = 24;
  static constexpr uint64_t kEntryBytes = 20;

  // Reads and checks one file; false for a missing file, one of 7 bytes or less, a wrong
  // magic at either end, a count that does not fit, or an entry past the trailing magic.
  bool read(const std::string& path);

  // The tile's data when the index holds it and the tile's square (level L, column and
  // row from 1, sides of 2^(22 - L)) meets the region, edges included.
  bool find(const TxgTileKey& key, TxgTileData& data) const;

  const std::string& path() const { return path_; }
  uint32_t entryCount() const { return entryCount_; }

 private:
  std::string path_;
  int32_t minX_ = std::numeric_limits<int32_t>::max();
  int32_t minY_ = std::numeric_limits<int32_t>::max();
  int32_t maxX_ = std::numeric_limits<int32_t>::min();
  int32_t maxY_ = std::numeric_limits<int32_t>::min();
  uint32_t entryCount_ = 0;
  std::unordered_map<TxgTileKey, TxgTileData, TxgTileKeyHash> tiles_;
};
