#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "shared/vxcc/style/TextureRecord.h"

// One texture of a style: a cell of an atlas image, with the image's file name, size
// and centre for each display density (0 to 5).
struct IconStyle {
  static constexpr int kDensityCount = 6;

  uint16_t id = 0;
  uint16_t locationRow = 0;
  uint16_t locationColumn = 0;
  // The image holds coverage only ("colortype" "alpha" or "gray").
  bool alphaOnly = false;
  float clusterPosX = 8.75f;
  float clusterPosY = 8.75f;
  float clusterExtendedPosX = 11.0f;
  int32_t clusterCenterX = 16;
  int32_t clusterCenterY = 16;
  int32_t clusterDigitSpace = 8;
  std::string name;
  // u start, u end, v start, v end within the atlas.
  std::array<float, 4> textureCoordinates{0.0f, 1.0f, 0.0f, 1.0f};
  // By display density.
  std::map<int32_t, std::string> fileNames;
  std::map<int32_t, int32_t> widths;
  std::map<int32_t, int32_t> heights;
  std::map<int32_t, int32_t> centersX;
  std::map<int32_t, int32_t> centersY;
  // Written and read by the renderer on the GL thread only.
  TextureRecord texture;
  float textureScale = 1.0f;
  uint16_t columns = 1;
  uint16_t rows = 1;
  bool repeating = true;
  // 1 for nearest filtering, 0 for linear.
  uint32_t nearestFiltering = 1;

  // The size for a display density; a density the style does not give reads 0.
  int32_t widthFor(int32_t density) const;
  int32_t heightFor(int32_t density) const;
  // The file name for a display density, or null.
  const std::string* fileNameFor(int32_t density) const;
};
