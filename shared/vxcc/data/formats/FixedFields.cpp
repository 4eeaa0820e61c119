/*
 * Reads fixed-width little-endian integers from a memory stream through one template. The template
 * checks the bytes that remain before it reads, and it advances the cursor only when the read
 * succeeds.
 */
#include "shared/vxcc/data/formats/FixedFields.h"

namespace {

template <typename Unsigned>
bool readLittleEndian(MemoryStream& stream, Unsigned& value) {
  // The check comes before the cursor is touched, so short input leaves the position unchanged.
  if (stream.remaining() < sizeof(Unsigned)) {
    return false;
  }
  const uint8_t* bytes = stream.cursor();
  Unsigned result = 0;
  for (size_t i = 0; i < sizeof(Unsigned); ++i) {
    // Byte i lands at bits 8i: the bytes 0x34 0x12 give 0x1234.
    result |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << (8 * i));
  }
  stream.setPosition(stream.position() + sizeof(Unsigned));
  value = result;
  return true;
}

}  // namespace

bool readU8(MemoryStream& stream, uint8_t& value) {
  return readLittleEndian(stream, value);
}

bool readU16(MemoryStream& stream, uint16_t& value) {
  return readLittleEndian(stream, value);
}

bool readU32(MemoryStream& stream, uint32_t& value) {
  return readLittleEndian(stream, value);
}

bool readI32(MemoryStream& stream, int32_t& value) {
  uint32_t raw = 0;
  if (!readLittleEndian(stream, raw)) {
    return false;
  }
  // The bit pattern is reused as two's complement: 0xFFFFFFFF gives -1.
  value = static_cast<int32_t>(raw);
  return true;
}
