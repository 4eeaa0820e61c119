#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Expands a whole zlib-format buffer (header and checksum) into `output`, replacing its
// content. Corrupt, truncated or empty input leaves `output` empty: callers treat an
// empty result as a failed read.
void inflateBuffer(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& output);
