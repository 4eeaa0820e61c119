// Stored tile files from the disk cache, packages and downloads: flag byte, then a raw
// body or an LZMA container whose expansion must stay under the tile limit.
#include <cstddef>
#include <cstdint>

#include "shared/vxcc/data/formats/StoredTileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream body(256);
  decodeStoredTile(data, size, body);
  return 0;
}
