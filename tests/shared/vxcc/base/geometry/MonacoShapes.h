#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// The Monaco fixture written by `mapc shapes`: areas (rings one after another, outer
// rings counter-clockwise and holes clockwise) and highway polylines, in 1e-7 degree
// relative to the extract's south-west corner.
struct MonacoArea {
  std::int64_t id = 0;
  std::vector<std::uint16_t> ringSizes;
  std::vector<vec2<int>> points;
};

struct MonacoRoad {
  std::int64_t id = 0;
  bool oneway = false;
  std::vector<vec2<int>> points;
};

struct MonacoShapes {
  std::vector<MonacoArea> areas;
  std::vector<MonacoRoad> roads;
};

// Reads $YPK_DATA_DIR/shapes/monaco.txt; an empty result when it is missing or
// malformed.
MonacoShapes loadMonacoShapes();

// The area moved so that its minimum corner is (0, 0), as tile geometry is.
MonacoArea relativeToMinimumCorner(const MonacoArea& area);
