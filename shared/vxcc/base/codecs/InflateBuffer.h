#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Expands a whole zlib-format buffer (header and checksum) into `output`, replacing its
// content. Corrupt, truncated or empty input, and input that expands past `maxOutput`
// bytes, leave `output` empty: callers treat an empty result as a failed read. Each caller
// states its bound from DecodeLimits; the work never holds much more than twice that.
void inflateBuffer(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& output,
                   std::size_t maxOutput);
