#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

struct POISource {
  int32_t x = 0;
  int32_t y = 0;
  std::string name;
  // Empty texts are not written: 0 wikipedia, 1 website, 2 phone, 3 opening hours, 4 street
  // and house number.
  std::array<std::string, 5> texts;
};

struct POISubgroupSource {
  uint16_t category = 0;
  std::vector<POISource> pois;
};

struct POIGroupSource {
  uint32_t parentLink = 0;  // kind | file position << 2 | tile << 14
  std::vector<POISubgroupSource> subgroups;
};

struct POITileSource {
  TileBox box;
  std::vector<POIGroupSource> groups;
};

// The ".spt" body: major version 1, extended head minor 8 patch 2 with the texts flag set.
std::string writePOITile(const POITileSource& tile);

}  // namespace mapc
