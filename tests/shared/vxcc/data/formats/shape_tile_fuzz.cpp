// Shape tile bodies from outside, and the accessors over what they decode to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/ShapeTile.h"

// Feeds arbitrary bytes to ShapeTile::decode as tile 5. Only when decoding succeeds does it call
// the name, point and polygon accessors on every decoded line and polygon, so they run over
// whatever the decoder accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  MemoryStream stream(bytes.data(), bytes.size());
  ShapeTile tile;
  if (!tile.decode(stream, 5)) {
    return 0;
  }
  // The bound comes from the decoded vectors themselves, so each index passed to an accessor names
  // an element that decode produced.
  for (int32_t line = 0; line < static_cast<int32_t>(tile.lines.size()); ++line) {
    std::string name;
    tile.getElementNameNumber(line, name);
    const int16_t* begin = nullptr;
    const int16_t* end = nullptr;
    tile.getElementPoints(line, begin, end);
  }
  for (int32_t polygon = 0; polygon < static_cast<int32_t>(tile.polygons.size()); ++polygon) {
    int32_t first = 0;
    int32_t end = 0;
    tile.getPolygonRange(polygon, first, end);
  }
  return 0;
}
