#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/RoadTile.h"

// Calls visit(tile) with every road tile of a map version's cache folder that decodes (all
// components, with element boxes): how the tests, benchmarks and demo look for places in
// the data rather than at places typed in.
template <typename Visit>
void forEachDecodedRoadTile(MapAccess& access, const std::filesystem::path& cacheFolder,
                            Visit&& visit) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, error)) {
    if (entry.path().extension() != ".rng") {
      continue;
    }
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    const auto tile = access.getRoadTile(0, id, 255, RoadTileDecodeOptions::kElementBoxes);
    if (tile != nullptr) {
      visit(*tile);
    }
  }
}

// The length of a road element's points in Mercator units.
inline double roadLength(const MercatorPosition* begin, const MercatorPosition* end) {
  double length = 0.0;
  if (begin == nullptr) {
    return length;
  }
  for (const MercatorPosition* p = begin + 1; p < end; ++p) {
    length +=
        std::hypot(static_cast<double>(p->x) - (p - 1)->x, static_cast<double>(p->y) - (p - 1)->y);
  }
  return length;
}
