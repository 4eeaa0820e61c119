// POI tile bodies from outside, in both decode modes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/data/formats/POITile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  for (const uint32_t options : {0u, 0x20u, 0x40u}) {
    MemoryStream stream(bytes.data(), bytes.size());
    POITile tile;
    tile.decode(stream, 3, options);
  }
  return 0;
}
