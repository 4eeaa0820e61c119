#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/Vec2.h"
#include "shared/vxcc/items/ItemBox.h"

// A name laid along a line of the map: the text, the Mercator box of its piece of line and
// the path it follows. Built with the road and shape render tiles; the label passes
// measure and place it.
struct CurvedText {
  std::string name;
  // The name is not empty.
  bool enabled = false;
  // The road runs one way.
  bool oneWay = false;
  ItemBox box;
  // Measured extent of the name in pixels, empty until measured.
  ItemBox textBox;
  float measuredDensity = 1.0f;
  uint16_t measuredFontId = 0;
  // The path's points relative to `pathOrigin`, and their whole-unit distances from the
  // first point along the path.
  std::vector<vec2<int32_t>> pathPoints;
  std::vector<uint32_t> pathDistances;
  vec2<int32_t> pathOrigin{0, 0};
};
