#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Which squares of one elevation tile level have a tile: one bit per tile (x, y) of the
// level, bit number x * m + y, with m = 1024 / level tiles per axis.
struct LevelBitmap {
  int32_t level = 0;
  int32_t tilesPerAxis = 0;
  std::vector<uint32_t> bits;
  int32_t bitCount = 0;
  bool valid = false;
  uint8_t shift = 0;  // log2 of tilesPerAxis

  // An all-clear bitmap of the level; invalid unless the level is a power of two from 1
  // to 1024.
  explicit LevelBitmap(int32_t tileLevel);
  std::size_t wordCount() const { return bits.size(); }
  bool hasTile(int32_t x, int32_t y) const;
};

// The elevation index of a map version: the bitmaps of the levels it covers.
//
// File (little-endian u32): at 8 the table offset, at 16 the entry count n (32-byte header);
// the table holds n 16-byte entries, each the level at 0 and its bitmap's file offset at 8.
// The file comes from the map data service: every offset, count and bitmap is checked
// against the file size before anything is allocated or read.
class ElevationIndex {
 public:
  ElevationIndex() { bitmaps_.reserve(4); }

  // Replaces the contents with the file's; false (and empty) when it cannot be read or
  // any part of it is out of bounds. A count of 0 gives a loaded, empty index.
  bool load(const std::string& path);
  void clear();
  bool isEmpty() const { return bitmaps_.empty(); }
  const LevelBitmap* levelBitmap(int32_t level) const;

 private:
  LevelBitmap* levelBitmapOrNew(int32_t level);

  std::unordered_map<int32_t, std::size_t> levels_;
  std::vector<LevelBitmap> bitmaps_;
};
