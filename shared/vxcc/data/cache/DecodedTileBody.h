#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/cache/TileCache.h"

// Decodes an expanded tile body (no flag byte) with the decoder of the key's kind (0 POI,
// 1 road, 2 shape) from the stream's cursor. An empty body gives an empty tile, as the
// decoders report it; a damaged one gives none. A road tile's ".wng" companion is read
// from `companionFolder` (ending in "/") when the options ask for it.
DecodedTile decodeTileBody(uint32_t key, MemoryStream& body, uint32_t options,
                           const std::string& companionFolder);
