#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/style/StyleColor.h"

// The world and globe background of a style ("world" section).
struct WorldSettings {
  StyleColor globeBorderColor;
  StyleColor landColor;
  // Four image names, drawn behind the map at low zooms.
  std::vector<std::string> backgroundTextures;
  // 0xRRGGBB each.
  uint32_t waterColor = 0;
  uint32_t landmassColor = 0;
  uint32_t forestColor = 0;
  uint32_t glacierColor = 0;
};
