#pragma once

#include <string>

namespace mapc {

// The stored tile file of the cache folder: flag 0 and the raw body, or flag 1 and the
// body's LZMA container (5 property bytes, then the stream). Empty on a compression
// failure.
std::string storedTileBytes(const std::string& body, bool compress);

}  // namespace mapc
