/*
 * Writes an elevation index: a 32-byte head and, when any tiles are given, one 16-byte level-1
 * entry followed by a 1024×1024 presence bitmap.
 */
#include "tools/mapc/format/ElevationIndexWriter.h"

#include "tools/mapc/format/ByteWriter.h"

namespace mapc {

namespace {

constexpr uint32_t kHeadBytes = 32;
constexpr uint32_t kEntryBytes = 16;
constexpr uint32_t kTilesPerAxis = 1024;

}  // namespace

std::string elevationIndexBytes(const std::vector<std::pair<int32_t, int32_t>>& level1Tiles) {
  // An empty tile list yields the 32-byte head alone, with 0 entries.
  const uint32_t entries = level1Tiles.empty() ? 0 : 1;
  ByteWriter out;
  out.u64(0);
  out.u32(kHeadBytes);  // the entry table follows the head
  out.u32(0);
  out.u32(entries);
  // The head is 8 + 4 + 4 + 4 + 12 bytes, which together make up kHeadBytes.
  out.raw(std::string(12, '\0'));
  if (entries == 0) {
    return out.bytes();
  }
  out.u32(1);  // level
  out.u32(0);
  out.u32(kHeadBytes + kEntryBytes);  // its bitmap follows the table
  out.u32(0);
  // 1024 × 1024 bits give 32,768 32-bit words, written whatever the number of tiles.
  std::vector<uint32_t> words(kTilesPerAxis * kTilesPerAxis / 32, 0);
  for (const auto& [x, y] : level1Tiles) {
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= kTilesPerAxis ||
        static_cast<uint32_t>(y) >= kTilesPerAxis) {
      // Tiles outside 0 to 1023 on either axis are silently skipped.
      continue;
    }
    // Bits run x-major: tile (3, 5) is bit 3077, which is bit 5 of word 96.
    const uint32_t bit = static_cast<uint32_t>(x) * kTilesPerAxis + static_cast<uint32_t>(y);
    words[bit >> 5] |= 1u << (bit & 31);
  }
  for (const uint32_t word : words) {
    out.u32(word);
  }
  return out.bytes();
}

}  // namespace mapc
