/*
 * Packs dictionary records into the little-endian bytes of a segment dictionary file and names
 * such files by tile and level. Each record is its code (4 bytes), its two trims and its chain
 * length (2 bytes each), then 8 bytes per chain element: the tile id, then one 32-bit word packing
 * index, direction and length.
 */
#include "tools/trafficdata/DictionaryFileWriter.h"

#include <cstdint>

#include "tools/trafficdata/VarintWriter.h"

namespace {

constexpr int32_t kMaxSegmentIndex = 0x7FFF;
constexpr int32_t kMaxChain = 0x7FFF;

// The index must fit 15 bits because bit 15 carries the direction, and the length must fit the
// signed upper 16 bits.
bool packable(const DictionaryChainElement& element) {
  return element.segmentIndex >= 0 && element.segmentIndex <= kMaxSegmentIndex &&
         element.length >= INT16_MIN && element.length <= INT16_MAX;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeDictionaryFile(
    const std::vector<DictionaryFileRecord>& records) {
  std::vector<uint8_t> out;
  for (const DictionaryFileRecord& record : records) {
    const DictionaryCode& code = record.entry;
    if (code.chain.size() > static_cast<std::size_t>(kMaxChain)) {
      // One bad record drops the whole file; no partial bytes are returned.
      return std::nullopt;
    }
    putLittleEndian(out, static_cast<uint32_t>(record.code), 4);
    // Only the low two bytes of each trim are written.
    putLittleEndian(out, code.startTrim, 2);
    putLittleEndian(out, code.endTrim, 2);
    putLittleEndian(out, code.chain.size(), 2);
    for (const DictionaryChainElement& element : code.chain) {
      if (!packable(element)) {
        return std::nullopt;
      }
      // Example: index 5, direction 1 and length -3 give 0x0005 | 0x8000 | 0xFFFD << 16 =
      // 0xFFFD8005.
      const uint32_t packed = static_cast<uint32_t>(element.segmentIndex) |
                              (element.direction != 0 ? 0x8000u : 0u) |
                              static_cast<uint32_t>(static_cast<uint16_t>(element.length)) << 16;
      putLittleEndian(out, static_cast<uint32_t>(element.tileId), 4);
      putLittleEndian(out, packed, 4);
    }
  }
  return out;
}

std::string dictionaryFileName(int32_t tileId, int level) {
  // Tile 1234 at level 2 gives "csegExp1234FC2.bin".
  return "csegExp" + std::to_string(tileId) + "FC" + std::to_string(level) + ".bin";
}
