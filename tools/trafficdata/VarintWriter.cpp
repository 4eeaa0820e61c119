/*
 * Appends LEB128 varints and fixed-width little-endian integers to a byte vector.
 */
#include "tools/trafficdata/VarintWriter.h"

void putVarint(std::vector<uint8_t>& out, uint64_t value) {
  // The do-while writes one 0x00 byte for zero; 300 gives 0xAC 0x02.
  do {
    auto part = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
    if (value != 0) {
      part |= 0x80;
    }
    out.push_back(part);
  } while (value != 0);
}

void putLittleEndian(std::vector<uint8_t>& out, uint64_t value, int width) {
  // Bytes above width are dropped: 0x12345 at width 2 gives 45 23.
  for (int byte = 0; byte < width; ++byte) {
    out.push_back(static_cast<uint8_t>(value >> (8 * byte)));
  }
}
