#include "shared/vxcc/items/tiles/HeatMapGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  float red;
  float green;
  float blue;
  float alpha;
};

// The bounds 0.25 and 0.5 are compared in single precision, the others in double: a
// density of exactly 0.2f or 0.43f (a hair above the decimal) falls into the next band.
Colour colourOf(float v) {
  constexpr float kBaseAlpha = 0.4f;
  const auto wide = static_cast<double>(v);
  if (!(v > 0.0f)) {
    return {0.6f, 0.82f, 0.0f, 0.0f};
  }
  if (wide <= 0.02) {
    return {0.6f, 0.82f, 0.0f, 20.0f * v};
  }
  if (wide <= 0.2) {
    return {0.6f, 0.82f, 0.0f, kBaseAlpha};
  }
  if (v <= 0.25f) {
    const float c = 8.0f * (v - 0.2f);
    return {0.6f + c, 0.82f + c / 10.0f, 0.03f, kBaseAlpha};
  }
  if (wide <= 0.43) {
    return {1.0f, 0.87f, 0.07f, kBaseAlpha};
  }
  if (v <= 0.5f) {
    return {1.0f, 0.87f - 6.0f * (v - 0.43f), 0.07f, kBaseAlpha};
  }
  if (wide <= 0.7) {
    return {1.0f, 0.45f, 0.0f, kBaseAlpha};
  }
  if (wide <= 0.77) {
    return {1.0f, 0.45f - 6.0f * (v - 0.7f), 0.0f, kBaseAlpha};
  }
  return {1.0f, 0.0f, 0.0f, kBaseAlpha};
}

// Truncated, after a nudge of a thousandth: values given as decimals (0.01 is 0.0099999998
// as a float) land on the byte their decimal value names.
uint8_t toByte(float fraction) {
  return static_cast<uint8_t>(
      std::min(255.0, std::floor(std::clamp(fraction, 0.0f, 1.0f) * 255.0 + 1e-3)));
}

}  // namespace

HeatMapVertex heatMapColour(float value) {
  const Colour colour = colourOf(value);
  HeatMapVertex vertex;
  vertex.red = toByte(colour.red);
  vertex.green = toByte(colour.green);
  vertex.blue = toByte(colour.blue);
  vertex.alpha = toByte(colour.alpha);
  return vertex;
}

void buildHeatMapGrid(const HeatMapGrid& grid, HeatMapTile& tile) {
  std::vector<HeatMapVertex> strip;
  const auto nodes = static_cast<std::size_t>(std::max(grid.rows, 0)) *
                     static_cast<std::size_t>(std::max(grid.columns, 0));
  // A band needs two rows and a drawn column needs two columns.
  if (grid.hasData && grid.rows >= 2 && grid.columns >= 2 && grid.positions.size() >= nodes &&
      grid.values.size() >= nodes) {
    const auto columns = static_cast<std::size_t>(grid.columns);
    strip.reserve(2 * columns * static_cast<std::size_t>(grid.rows - 1));
    const auto node = [&grid, &strip, columns](std::size_t row, std::size_t column) {
      const std::size_t index = row * columns + column;
      HeatMapVertex vertex = heatMapColour(grid.values[index]);
      vertex.x = grid.positions[index].x;
      vertex.y = grid.positions[index].y;
      strip.push_back(vertex);
    };
    for (std::size_t band = 0; band + 1 < static_cast<std::size_t>(grid.rows); ++band) {
      node(band, 0);
      for (std::size_t column = 0; column + 1 < columns; ++column) {
        node(band, column);
        node(band + 1, column);
      }
      node(band + 1, columns - 2);
    }
  }
  std::lock_guard guard(tile.lock);
  tile.vertices.swap(strip);
  tile.dirty = true;
}
