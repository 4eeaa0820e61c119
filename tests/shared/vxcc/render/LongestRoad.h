#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "tests/shared/vxcc/render/DecodedRoadTiles.h"

// The longest road element of one road code in a map version's decoded road tiles, as
// Mercator points: the road or walk the trail and polyline tests and benchmarks draw along,
// taken from the data rather than typed in. Elements whose attribute flags hold any of
// `skippedFlags` are passed over; of equally long ones the first read wins. Empty when the
// version has no element of that code.
inline std::vector<vec2<double>> longestRoad(MapAccess& access,
                                             const std::filesystem::path& cacheFolder, int32_t code,
                                             uint16_t skippedFlags = 0) {
  std::vector<vec2<double>> longest;
  double bestLength = 0.0;
  const RoadAttributeTable attributes = access.getAttributes(0);
  forEachDecodedRoadTile(access, cacheFolder, [&](const RoadTile& tile) {
    for (uint32_t e = 0; e < tile.elements.size(); ++e) {
      const RoadSegment& segment = tile.segments[tile.elements[e].firstSegment];
      if (static_cast<int32_t>(attributes.type(segment.attributeIndex)) != code ||
          (attributes.flags(segment.attributeIndex) & skippedFlags) != 0) {
        continue;
      }
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      tile.getRoadPoints(e, begin, end);
      const double length = roadLength(begin, end);
      if (length > bestLength) {
        bestLength = length;
        longest.clear();
        for (const MercatorPosition* p = begin; p < end; ++p) {
          longest.push_back(
              {static_cast<double>(p->x) + tile.box.x0, static_cast<double>(p->y) + tile.box.y0});
        }
      }
    }
  });
  return longest;
}
