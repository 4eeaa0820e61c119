#pragma once

#include <cstdint>

#include "shared/vxcc/base/MemoryStream.h"

// Variable-length integers of the tile formats: 7 bits a byte, lowest group first, bit 7
// set when another byte follows. Each reader advances the stream's cursor and answers
// false (cursor at the data end) when the data end comes before the last
// byte. Groups beyond the result's width are read and dropped.

bool readVarint32(MemoryStream& stream, uint32_t& value);
bool readVarint64(MemoryStream& stream, uint64_t& value);
// Sign-extended from the highest bit read (bit 6 of the last byte).
bool readSignedVarint64(MemoryStream& stream, int64_t& value);
bool readSignedVarint32(MemoryStream& stream, int32_t& value);
