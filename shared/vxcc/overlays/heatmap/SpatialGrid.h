#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

struct HeatMapGrid;

// One weighted place of a heat map, in Mercator units.
struct HeatPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t weight = 0;
};

// The heat map's density field: the points' weights summed into coarse cells whose side is
// a power of two chosen from the points' extent, each occupied cell spread over a fine grid
// of 6 × 6 cells per coarse cell with a cone falloff, and the fine densities handed out
// with their map positions, relative to a running maximum that smooths jumps between
// builds. Outputs are column-major: fine cell (i, j) is index i × fineRows + j.
class SpatialGrid {
 public:
  static constexpr int32_t kFinePerCoarse = 6;
  // The coarse cell side is 2^level with level = floor(log2(extent / 35)).
  static constexpr double kCellsPerExtent = 35.0;
  static constexpr float kInitialSmoothedMax = 10.0f;

  struct Cell {
    int32_t x = 0;  // fine-cell units
    int32_t y = 0;
    int32_t weight = 0;
  };

  std::vector<vec2<float>> centers;
  std::vector<float> values;
  int32_t fineColumns = 0;
  int32_t fineRows = 0;
  bool built = false;
  // Set by the caller to a box around the points; points outside it are left out.
  int32_t minX = INT_MAX;
  int32_t minY = INT_MAX;
  int32_t maxX = INT_MIN;
  int32_t maxY = INT_MIN;
  float maxValue = 0.0f;
  int32_t cellSize = 0;
  int32_t finePerCoarse = 0;
  float scaleValue = 0.0f;
  float smoothedMax = kInitialSmoothedMax;
  float extent = 0.0f;
  uint32_t level = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t pointCount = 0;
  std::vector<Cell> cells;

  // Rebuilds the outputs from the points. A larger scale value widens the falloff; one
  // that is not finite counts as 0. Without points only `maxValue` (0) changes and the grid
  // stays unbuilt.
  void build(const std::vector<HeatPoint>& points, float scale);

  // The heat map's colour ramp of a normalised density, each component 0..255.
  static void rampColor(float value, float& red, float& green, float& blue, float& alpha);

  // The built grid as the heat-map strip's input: its rows are this grid's fine columns and
  // its columns the fine rows, so node (b, k) is fine cell b × fineRows + k.
  void toHeatMapGrid(HeatMapGrid& grid) const;
};
