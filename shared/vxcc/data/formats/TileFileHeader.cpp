/*
 * Reads the shared tile head in two steps, head byte then box. The caller handles any extended
 * head in between. The running code start is derived from the box's minimum corner.
 */
#include "shared/vxcc/data/formats/TileFileHeader.h"

#include "shared/vxcc/data/formats/PositionCode.h"

bool TileFileHeader::readHeadByte(MemoryStream& stream) {
  uint8_t head = 0;
  if (!readU8(stream, head)) {
    return false;
  }
  // Example: head byte 0x83 gives major version 3 with an extended head.
  majorVersion = head & 0x7F;
  hasExtendedHead = (head & 0x80) != 0;
  return true;
}

bool TileFileHeader::readBox(MemoryStream& stream) {
  // Checking all 16 bytes first means a short box reads nothing.
  if (stream.remaining() < 16) {
    return false;
  }
  return readI32(stream, x0) && readI32(stream, y0) && readI32(stream, x1) && readI32(stream, y1);
}

uint64_t TileFileHeader::startCode() const {
  return positionCode(x0, y0) << 2;
}
