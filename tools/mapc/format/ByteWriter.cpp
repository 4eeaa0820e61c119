#include "tools/mapc/format/ByteWriter.h"

namespace mapc {

void ByteWriter::u16(uint16_t value) {
  u8(static_cast<uint8_t>(value));
  u8(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::u32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    u8(static_cast<uint8_t>(value >> shift));
  }
}

void ByteWriter::u64(uint64_t value) {
  u32(static_cast<uint32_t>(value));
  u32(static_cast<uint32_t>(value >> 32));
}

void ByteWriter::varint(uint64_t value) {
  while (value >= 0x80) {
    u8(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  u8(static_cast<uint8_t>(value));
}

void ByteWriter::signedVarint(int64_t value) {
  // Arithmetic shift keeps the sign; the last group is the one whose bit 6 already
  // carries the sign of everything above it.
  while (true) {
    const auto group = static_cast<uint8_t>(static_cast<uint64_t>(value) & 0x7F);
    value >>= 7;
    const bool done = (value == 0 && (group & 0x40) == 0) || (value == -1 && (group & 0x40) != 0);
    if (done) {
      u8(group);
      return;
    }
    u8(group | 0x80);
  }
}

}  // namespace mapc
