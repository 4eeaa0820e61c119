#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/Vec2.h"
#include "shared/vxcc/base/geometry/BBox2.h"

struct PathPlacement;

// A name laid along a line of the map: a road's name or a named water line. The tile
// builders fill the text and its path; the curved-label layout measures the text and
// keeps where it was drawn, so that names stay put while the view moves little.
struct CurvedText {
  std::string name;
  // Measured extent of the name in pixels; empty until measured.
  IntBox textBox;
  float measuredDensity = 0.0f;
  std::vector<std::shared_ptr<PathPlacement>> placements;
  // The line's points relative to pathOrigin, and each point's distance from the first
  // along the line in whole units.
  std::vector<vec2<int32_t>> pathPoints;
  std::vector<uint32_t> pathDistances;
  vec2<int32_t> pathOrigin{0, 0};
  std::vector<uint32_t> spare;
  int16_t measuredFontId = 0;
  // The name is not empty.
  bool enabled = false;
  // The road runs one way only.
  bool oneWay = false;
  // Mercator box of the line piece.
  IntBox box;
};

using CurvedTextList = std::vector<std::shared_ptr<CurvedText>>;

// Each point's distance from the first along the path: 0, then each previous value plus
// the whole part of the segment's length. Saturates instead of wrapping on absurd input.
std::vector<uint32_t> computeCumulativeLengths(const std::vector<vec2<int32_t>>& points);
