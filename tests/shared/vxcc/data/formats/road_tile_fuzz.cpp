// Road tile bodies from outside: decode with every option, bind attributes, search.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "shared/vxcc/data/formats/RoadTile.h"

// Each input is decoded with no options and with mask 0x19F, and only a body that decodes goes on
// to the queries. kAttributes holds two 8-byte attribute records, matching the count of 2 passed
// with it. The queries sit at or near the box's x0/y0 corner so they reach the decoded geometry,
// getRoadPoints runs for every element, and all answers are discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  static const uint8_t kAttributes[16] = {1, 0, 0, 0, 7, 0, 0, 0, 3, 1, 50, 8, 13, 0, 0, 0};
  for (const uint32_t options : {0u, 0x19Fu}) {
    MemoryStream stream(bytes.data(), bytes.size());
    RoadTile tile;
    if (!tile.decode(stream, 7, options)) {
      continue;
    }
    tile.bindAttributes({kAttributes, 2});
    std::multimap<float, NearSegment> found;
    // Summed in 64 bits: the box comes from the input and may sit at the int32 edge.
    const auto nearX = static_cast<int32_t>(std::min<int64_t>(int64_t{tile.box.x0} + 5, INT32_MAX));
    const auto nearY = static_cast<int32_t>(std::min<int64_t>(int64_t{tile.box.y0} + 5, INT32_MAX));
    tile.findSegmentsNear(nearX, nearY, found, 50.0f, 1, 1, nullptr);
    uint32_t segment = 0;
    float distance = 0.0f;
    tile.findNearestSegment(tile.box.x0, tile.box.y0, segment, distance, {kAttributes, 2});
    std::vector<SegmentForMatching> candidates;
    tile.collectSegmentsForMatching({kAttributes, 2}, 1, tile.box.x0, tile.box.y0, 1.0e9f,
                                    candidates);
    std::vector<RoadPointRecord> records;
    tile.findPointRecordsNear(tile.box.x0, tile.box.y0, 100.0, records);
    for (uint32_t e = 0; e < tile.elements.size(); ++e) {
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      tile.getRoadPoints(e, begin, end);
    }
  }
  return 0;
}
