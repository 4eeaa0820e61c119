#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"

// A grid of heat values over the map: rows × columns nodes, row-major, each with its
// Mercator position and a value from 0 to 1.
struct HeatMapGrid {
  int32_t rows = 0;
  int32_t columns = 0;
  std::vector<vec2<int32_t>> positions;
  std::vector<float> values;
  bool hasData = false;
};

// One coloured vertex of a heat-map strip.
struct HeatMapVertex {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
};

// The drawable strip of one heat-map tile; the build swaps the list in under the mutex,
// which the draw takes too.
struct HeatMapTile {
  std::mutex lock;
  std::vector<HeatMapVertex> vertices;  // under lock
  bool dirty = false;                   // under lock
};

// The colour of a heat value: transparent at 0, through green and yellow to red.
HeatMapVertex heatMapColour(float value);

// Replaces the tile's strip by the grid's bands joined into one triangle strip (the last
// column is not drawn) and marks the tile dirty. A grid without data, with fewer than two
// rows or columns, or whose node lists are shorter than rows × columns builds an empty strip.
void buildHeatMapGrid(const HeatMapGrid& grid, HeatMapTile& tile);
