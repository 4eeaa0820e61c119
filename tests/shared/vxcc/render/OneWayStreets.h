#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "tests/shared/vxcc/render/DecodedRoadTiles.h"

// Where a map version's one-way streets lie densest: the square of `side` Mercator units
// holding the most one-way road length of the given road codes, found from the decoded road
// tiles of the version's cache folder. Shared by the arrow tests, benchmark and demo, which
// look at the one-way streets the data has rather than at a place typed in.
struct OneWayStreets {
  static constexpr uint16_t kOneWayFlag = 0x1;
  // Road code 9 carries no arrows.
  static constexpr int32_t kCodeWithoutArrows = 9;

  double centreX = 0.0;
  double centreY = 0.0;
  // Mercator units of one-way road inside the square.
  double length = 0.0;

  vec2<double> gps() const { return mercatorToGPS(centreX, centreY); }

  static OneWayStreets densest(MapAccess& access, const std::filesystem::path& cacheFolder,
                               const std::vector<int32_t>& codes, double side) {
    // Quarter cells, summed over windows of four by four.
    const double cell = side / 4.0;
    std::map<std::pair<int64_t, int64_t>, double> cells;
    const RoadAttributeTable attributes = access.getAttributes(0);
    forEachDecodedRoadTile(access, cacheFolder, [&](const RoadTile& tile) {
      for (uint32_t e = 0; e < tile.elements.size(); ++e) {
        const uint32_t first = tile.elements[e].firstSegment;
        if (first >= tile.segments.size()) {
          continue;
        }
        const uint32_t attribute = tile.segments[first].attributeIndex;
        if (!attributes.contains(attribute) || (attributes.flags(attribute) & kOneWayFlag) == 0) {
          continue;
        }
        const auto code = static_cast<int32_t>(attributes.type(attribute));
        if (code == kCodeWithoutArrows ||
            std::find(codes.begin(), codes.end(), code) == codes.end()) {
          continue;
        }
        const MercatorPosition* begin = nullptr;
        const MercatorPosition* end = nullptr;
        tile.getRoadPoints(e, begin, end);
        for (const MercatorPosition* p = begin; p != nullptr && p + 1 < end; ++p) {
          const double x = tile.box.x0 + (p[0].x + p[1].x) / 2.0;
          const double y = tile.box.y0 + (p[0].y + p[1].y) / 2.0;
          const auto key = std::make_pair(static_cast<int64_t>(std::floor(x / cell)),
                                          static_cast<int64_t>(std::floor(y / cell)));
          cells[key] += std::hypot(static_cast<double>(p[1].x - p[0].x),
                                   static_cast<double>(p[1].y - p[0].y));
        }
      }
    });
    OneWayStreets best;
    for (const auto& [corner, unused] : cells) {
      double sum = 0.0;
      for (int64_t dx = 0; dx < 4; ++dx) {
        for (int64_t dy = 0; dy < 4; ++dy) {
          const auto found = cells.find({corner.first + dx, corner.second + dy});
          sum += found != cells.end() ? found->second : 0.0;
        }
      }
      if (sum > best.length) {
        best.length = sum;
        best.centreX = (static_cast<double>(corner.first) + 2.0) * cell;
        best.centreY = (static_cast<double>(corner.second) + 2.0) * cell;
      }
    }
    return best;
  }
};
