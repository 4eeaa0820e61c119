/*
 * Adapts raw byte ranges and MemoryStream cursors to the LZMA codec. Each function asks the
 * destination to reserve room, wraps the input in a MemoryStream, and hands it to lzmaCompress or
 * lzmaDecompress.
 */
#include "shared/vxcc/base/codecs/LzmaBuffer.h"

#include <algorithm>
#include <limits>

#include "shared/vxcc/base/codecs/LzmaStream.h"

namespace {

// Gives twice the input size, capped at the uint32_t maximum, as a first guess of the expanded
// size. For example, 3 GiB of input reserves 4 GiB - 1 bytes.
uint32_t doubledSize(std::size_t size) {
  return static_cast<uint32_t>(
      std::min<std::size_t>(size * 2, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

bool lzmaCompressBuffer(const uint8_t* bytes, uint32_t& length, ConsumeInterface& destination) {
  destination.reserve(length);
  MemoryStream source(const_cast<uint8_t*>(bytes), length);
  return lzmaCompress(source, destination);
}

bool lzmaDecompressBuffer(const uint8_t* bytes, uint32_t& length, ConsumeInterface& destination) {
  destination.reserve(doubledSize(length));
  MemoryStream source(const_cast<uint8_t*>(bytes), length);
  return lzmaDecompress(source, destination);
}

bool lzmaDecompressStream(const MemoryStream& source, ConsumeInterface& destination) {
  destination.reserve(doubledSize(source.size()));
  // A fresh view over the same bytes lets the decoder advance its own cursor while the const
  // source's cursor stays put.
  MemoryStream view(source.start(), source.size());
  view.setPosition(source.position());
  return lzmaDecompress(view, destination);
}
