#pragma once

#include <cstdint>
#include <string>

#include "shared/vxcc/style/StyleColor.h"
#include "shared/vxcc/style/TextureRecord.h"

// One badge image (a road shield atlas, for instance) with the colour of its text.
struct StyleBadge {
  std::string fileName;
  StyleColor textColor;
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t id = 0;
  // Written and read by the renderer on the GL thread only.
  TextureRecord texture;
  float textureScale = 1.0f;
  bool loaded = false;
  bool repeating = true;
};
