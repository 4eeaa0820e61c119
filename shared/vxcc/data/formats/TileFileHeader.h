#pragma once

#include <cstdint>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/formats/FixedFields.h"

// The head every tile body starts with: a head byte (bits 0-6 major version, bit 7 an
// extended head follows), the format's extended head when flagged, then the tile box.
// The extended head belongs to each format, so the box is read in a second step.
struct TileFileHeader {
  uint8_t majorVersion = 0;
  bool hasExtendedHead = false;
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  // False at the data end.
  bool readHeadByte(MemoryStream& stream);
  // Reads x0, y0, x1, y1; false (nothing read) when fewer than 16 bytes remain.
  bool readBox(MemoryStream& stream);
  // Where the tile's running code starts: the position code of (x0, y0) shifted left by 2.
  uint64_t startCode() const;
};
