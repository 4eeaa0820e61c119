#pragma once

#include <cstdint>

#include "shared/vxcc/base/streams/MemoryStream.h"

// Little-endian fixed fields; each answers false (cursor unchanged) when the bytes are
// not there.
bool readU8(MemoryStream& stream, uint8_t& value);
bool readU16(MemoryStream& stream, uint16_t& value);
bool readU32(MemoryStream& stream, uint32_t& value);
bool readI32(MemoryStream& stream, int32_t& value);
