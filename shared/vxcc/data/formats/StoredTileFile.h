#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/vxcc/base/streams/MemoryStream.h"

// A tile as stored in the disk cache and unpacked from packages: a flag byte (0 raw, any
// other value LZMA), then the body or its LZMA container. An expanded body is capped at
// the tile limit of DecodeLimits, so a small hostile file cannot fill the memory.

// Decodes the stored bytes into `body` (cleared first; it must own its storage). False on
// an empty input, a compressed body shorter than its 5 property bytes, an LZMA data error
// or an expansion over the cap.
bool decodeStoredTile(const uint8_t* data, size_t size, MemoryStream& body);

// Reads the file whole and decodes it; false when it is missing, unreadable, changed size
// while read, or does not decode.
bool readStoredTileFile(const std::string& path, MemoryStream& body);
