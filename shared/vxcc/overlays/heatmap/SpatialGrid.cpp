/*
 * Turns weighted heat points into a smoothed density field for the heat map. build sums the points
 * that lie in the caller's box into square coarse cells whose side is a power of two. It then
 * spreads each occupied cell as a cone over a finer grid of 6 × 6 cells per coarse cell. Each fine
 * density is divided by a running maximum that carries from one build to the next. toHeatMapGrid
 * copies out whatever the last build left.
 */
#include "shared/vxcc/overlays/heatmap/SpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/items/tiles/HeatMapGeometry.h"

namespace {

// The falloff's base, raised as the single-precision value it always was.
constexpr double kFalloffBase = static_cast<double>(2.718f);
// A radius this small against the grid's height is widened by half.
constexpr double kNarrowRadius = 0.06;
constexpr float kNarrowWidening = 1.5f;

// Picks the level so that extent / 2^level falls in 35..70 cells. For example, an extent of 10000
// gives 285.7 cells, log2 8.16, level 8, a side of 256 and about 39 cells. A NaN extent gives
// level 0, and so does any extent under 35, including a negative one from an inverted box.
uint32_t levelOf(float extent) {
  const double cells = static_cast<double>(extent) / SpatialGrid::kCellsPerExtent;
  // Below one cell (a single point, or all at one place) log2 would be negative or −∞.
  if (!(cells >= 1.0) || !std::isfinite(cells)) {
    return 0;
  }
  return static_cast<uint32_t>(std::floor(std::log2(cells)));
}

// Rounds down to a multiple of 2^level on the two's-complement bits, so negative values go toward
// minus infinity: −5 at level 2 gives −8.
int32_t clearLowBits(int32_t value, uint32_t level) {
  const uint32_t mask = ~((uint32_t{1} << level) - 1u);
  return static_cast<int32_t>(static_cast<uint32_t>(value) & mask);
}

// Cells along one side of the box; none for an inverted box.
int32_t cellsAlong(int32_t low, int32_t high, int32_t cellSize) {
  // The span is taken in 64 bits because the difference of two int32 bounds can pass the int32
  // range. The added cell covers maxX once the origin is rounded down: a span of 10000 at side 256
  // gives ceil(39.06) + 1 = 41.
  const int64_t span = static_cast<int64_t>(high) - low;
  if (span < 0) {
    return 0;
  }
  return static_cast<int32_t>(std::ceil(static_cast<double>(span) / static_cast<double>(cellSize)) +
                              1.0);
}

}  // namespace

void SpatialGrid::build(const std::vector<HeatPoint>& points, float scale) {
  scaleValue = scale;
  built = false;
  pointCount = saturatingTruncate(static_cast<double>(points.size()));
  if (points.empty()) {
    maxValue = 0.0f;
    return;
  }
  // With the box left at its INT_MAX / INT_MIN defaults, both spans are negative. That gives level
  // 0, no cells, and every point skipped.
  const int64_t width = static_cast<int64_t>(maxX) - minX;
  const int64_t height = static_cast<int64_t>(maxY) - minY;
  extent = static_cast<float>(std::max(width, height));
  level = levelOf(extent);
  cellSize = static_cast<int32_t>(int64_t{1} << level);
  finePerCoarse = kFinePerCoarse;

  // The level keeps the extent under 70 cells a side, so the grids stay small whatever the
  // box; an allocation failure is still handled as the heat map always did.
  const int32_t columns = cellsAlong(minX, maxX, cellSize);
  const int32_t rows = cellsAlong(minY, maxY, cellSize);
  const auto coarseCells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  std::vector<float> coarse;
  try {
    coarse.assign(coarseCells, 0.0f);
  } catch (const std::bad_alloc&) {
    engineLogError(EngineLogModule::HeatMaps, "Error alocating gridCoarse");
    built = true;
    return;
  }
  std::vector<float> fine;
  try {
    fine.assign(coarseCells * kFinePerCoarse * kFinePerCoarse, 0.0f);
  } catch (const std::bad_alloc&) {
    engineLogError(EngineLogModule::HeatMaps, "Error alocating gridFine");
    maxValue = 0.0f;
    built = true;
    return;
  }

  // The origin is the box's low corner rounded down to the cell grid, so each rounded point lies a
  // whole number of cells from it. With level 8 and minX 1000, originX is 768; a point at x 1300
  // rounds to 1280 and lands in column (1280 − 768) / 256 = 2.
  originX = clearLowBits(minX, level);
  originY = clearLowBits(minY, level);
  for (const HeatPoint& point : points) {
    // The caller's box and points are gathered apart; a point outside would index past
    // the grid.
    if (point.x < minX || point.x > maxX || point.y < minY || point.y > maxY) {
      continue;
    }
    const int64_t column =
        (static_cast<int64_t>(clearLowBits(point.x, level)) - originX) / cellSize;
    const int64_t row = (static_cast<int64_t>(clearLowBits(point.y, level)) - originY) / cellSize;
    if (column < 0 || column >= columns || row < 0 || row >= rows) {
      continue;
    }
    coarse[static_cast<std::size_t>(column * rows + row)] += static_cast<float>(point.weight);
  }

  cells.clear();
  for (int32_t column = 0; column < columns; ++column) {
    for (int32_t row = 0; row < rows; ++row) {
      const float sum = coarse[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                               static_cast<std::size_t>(row)];
      if (sum > 0.0f) {
        // A cell's position is the fine index of its lowest fine cell, and its weight is the
        // coarse sum saturated to int32.
        cells.push_back({kFinePerCoarse * column, kFinePerCoarse * row, saturatingTruncate(sum)});
      }
    }
  }

  fineColumns = kFinePerCoarse * columns;
  fineRows = kFinePerCoarse * rows;
  const double exponent = std::isfinite(scale) ? static_cast<double>(scale) : 0.0;
  // The cone's radius in fine cells is the larger fine side × e^(scale − 1) / 6, with e taken as
  // 2.718. For example, 246 fine cells at scale 0 give 246 / 16.308 ≈ 15.1.
  float radius =
      static_cast<float>(static_cast<double>(std::max(fineColumns, fineRows)) /
                         (kFinePerCoarse * kFalloffBase / std::pow(kFalloffBase, exponent)));
  if (fineRows > 0 && radius / static_cast<float>(fineRows) < kNarrowRadius) {
    radius *= kNarrowWidening;
  }

  if (radius > 0.0f) {
    for (const Cell& cell : cells) {
      // In double: a radius grown without bound by the scale must not reach an int cast.
      const double firstColumn = std::max(0.0, std::trunc(cell.x - static_cast<double>(radius)));
      const double endColumn =
          std::min(static_cast<double>(cell.x) + radius, static_cast<double>(fineColumns));
      const double firstRow = std::max(0.0, std::trunc(cell.y - static_cast<double>(radius)));
      const double endRow =
          std::min(static_cast<double>(cell.y) + radius, static_cast<double>(fineRows));
      for (auto i = static_cast<int32_t>(firstColumn); i < endColumn; ++i) {
        for (auto j = static_cast<int32_t>(firstRow); j < endRow; ++j) {
          const auto dx = static_cast<float>(cell.x - i);
          const auto dy = static_cast<float>(cell.y - j);
          const float falloff = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
          if (falloff > 0.0f && falloff <= 1.0f) {
            fine[static_cast<std::size_t>(i) * static_cast<std::size_t>(fineRows) +
                 static_cast<std::size_t>(j)] += falloff * static_cast<float>(cell.weight);
          }
        }
      }
    }
  }

  float largest = 0.0f;
  for (const float value : fine) {
    largest = std::max(largest, value);
  }
  // The running maximum moves halfway to this build's peak. Starting from 10, a peak of 30 gives
  // 20 and then 25, so values can exceed 1 while it catches up.
  smoothedMax = (largest + smoothedMax) * 0.5f;
  maxValue = smoothedMax;

  centers.resize(fine.size());
  values.resize(fine.size());
  const int32_t halfCell = cellSize / 2;
  for (int32_t i = 0; i < fineColumns; ++i) {
    // Each x is the origin plus the column's fraction of a coarse cell plus half a coarse cell.
    // With side 256 and origin 768, column 3 gives 768 + 128 + 128 = 1024.
    const double x = halfCell + (originX + cellSize * (i / static_cast<double>(kFinePerCoarse)));
    for (int32_t j = 0; j < fineRows; ++j) {
      const std::size_t index = static_cast<std::size_t>(i) * static_cast<std::size_t>(fineRows) +
                                static_cast<std::size_t>(j);
      const double y = halfCell + (originY + cellSize * (j / static_cast<double>(kFinePerCoarse)));
      centers[index] = {static_cast<float>(x), static_cast<float>(y)};
      // A running maximum that decayed to nothing would turn every value into NaN.
      values[index] = smoothedMax > 0.0f ? fine[index] / smoothedMax : 0.0f;
    }
  }
  built = true;
}

void SpatialGrid::rampColor(float value, float& red, float& green, float& blue, float& alpha) {
  const HeatMapVertex colour = heatMapColour(value);
  red = colour.red;
  green = colour.green;
  blue = colour.blue;
  alpha = colour.alpha;
}

// Swaps the axes on the way out and truncates the centres to int32 with saturation. hasData is set
// only for a finished build that holds values.
void SpatialGrid::toHeatMapGrid(HeatMapGrid& grid) const {
  grid.rows = fineColumns;
  grid.columns = fineRows;
  grid.positions.resize(centers.size());
  for (std::size_t index = 0; index < centers.size(); ++index) {
    grid.positions[index] = {saturatingTruncate(centers[index].x),
                             saturatingTruncate(centers[index].y)};
  }
  grid.values = values;
  grid.hasData = built && !values.empty();
}
