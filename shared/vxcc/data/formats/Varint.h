#pragma once

#include <cstdint>

#include "shared/vxcc/base/streams/MemoryStream.h"

// Variable-length integers of the tile formats: 7 bits a byte, lowest group first, bit 7
// set when another byte follows. Each reader advances the stream's cursor and answers
// false (cursor at the data end) when the data end comes before the last
// byte. Groups beyond the result's width are read and dropped.
//
// Defined here, inline: the tile decoders read one or more per point, and a call per
// varint cost them more than the reading itself.

namespace varint {

// Reads the raw groups into 64 bits; `bitsRead` is the count of bits the bytes carried,
// capped so that no shift reaches 64.
inline bool readGroups(MemoryStream& stream, uint64_t& value, unsigned& bitsRead) {
  value = 0;
  bitsRead = 0;
  const uint8_t* cursor = stream.cursor();
  const uint8_t* const end = stream.dataEnd();
  while (cursor < end) {
    const uint8_t byte = *cursor++;
    if (bitsRead < 64) {
      value |= static_cast<uint64_t>(byte & 0x7F) << bitsRead;
    }
    bitsRead += 7;
    if (bitsRead > 70) {
      bitsRead = 70;
    }
    if ((byte & 0x80) == 0) {
      stream.setPosition(static_cast<size_t>(cursor - stream.start()));
      return true;
    }
  }
  stream.setPosition(stream.size());
  return false;
}

}  // namespace varint

inline bool readVarint32(MemoryStream& stream, uint32_t& value) {
  uint64_t raw = 0;
  unsigned bits = 0;
  const bool ok = varint::readGroups(stream, raw, bits);
  value = static_cast<uint32_t>(raw);
  return ok;
}

inline bool readVarint64(MemoryStream& stream, uint64_t& value) {
  unsigned bits = 0;
  return varint::readGroups(stream, value, bits);
}

// Sign-extended from the highest bit read (bit 6 of the last byte).
inline bool readSignedVarint64(MemoryStream& stream, int64_t& value) {
  uint64_t raw = 0;
  unsigned bits = 0;
  const bool ok = varint::readGroups(stream, raw, bits);
  if (bits > 0 && bits < 64 && (raw & (uint64_t{1} << (bits - 1))) != 0) {
    raw |= ~uint64_t{0} << bits;
  }
  // Two's complement conversion is defined since C++20, so a full-width pattern is safe.
  value = static_cast<int64_t>(raw);
  return ok;
}

inline bool readSignedVarint32(MemoryStream& stream, int32_t& value) {
  int64_t wide = 0;
  const bool ok = readSignedVarint64(stream, wide);
  value = static_cast<int32_t>(static_cast<uint64_t>(wide));
  return ok;
}
