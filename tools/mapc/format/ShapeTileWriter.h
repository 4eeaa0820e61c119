#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

struct ShapePoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct ShapeLineSource {
  uint32_t nameIndex = 0;  // 1-based; written only for the named codes
  std::vector<ShapePoint> points;
};

struct ShapePolygonSource {
  std::vector<std::vector<ShapePoint>> rings;  // at most 32,767 points each
};

struct ShapeGroupSource {
  uint32_t featureCode = 1000;  // written as code - 1000
  std::vector<ShapeLineSource> lines;
  std::vector<ShapePolygonSource> polygons;
};

struct ShapeTileSource {
  TileBox box;
  std::vector<std::string> names;  // no NUL inside
  std::vector<ShapeGroupSource> groups;
};

// The ".sng" body, major version 1 without an extended head. No marks are written.
std::string writeShapeTile(const ShapeTileSource& tile);

}  // namespace mapc
