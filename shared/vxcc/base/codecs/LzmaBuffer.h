#pragma once

#include <cstdint>

#include "shared/vxcc/base/streams/ConsumeInterface.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

// Whole-buffer LZMA calls around the engine's container (see LzmaStream.h). Each sizes
// the destination once before it writes.

bool lzmaCompressBuffer(const uint8_t* bytes, uint32_t& length, ConsumeInterface& destination);
bool lzmaDecompressBuffer(const uint8_t* bytes, uint32_t& length, ConsumeInterface& destination);
// Expands from the source's cursor to its data end; the source's cursor does not move.
bool lzmaDecompressStream(const MemoryStream& source, ConsumeInterface& destination);
