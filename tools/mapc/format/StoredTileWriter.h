#pragma once

#include <string>

namespace mapc {

// The engine's LZMA container of a body: 5 property bytes, then the stream, no stored
// length. This is also the form in which shape and POI tiles travel from the map data
// service and sit in map packages. Empty on a compression failure.
std::string lzmaContainerBytes(const std::string& body);

// The stored tile file of the cache folder: flag 0 and the raw body, or flag 1 and the
// body's LZMA container. Empty on a compression failure.
std::string storedTileBytes(const std::string& body, bool compress);

// Flag 1 and an LZMA container made before, so that one compression serves several forms.
std::string storedTileFromContainer(const std::string& container);

}  // namespace mapc
