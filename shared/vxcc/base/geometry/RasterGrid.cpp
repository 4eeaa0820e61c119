/*
 * Marks the cells of a caller-owned row-major uint32 grid that a polygon or trapezoid covers. The
 * grid spans an integer box split into equal whole-unit cells. rasterizePolygonToGrid runs the
 * scanline sweep with a GridFiller that turns each band's crossing pairs into trapezoids.
 * fillTrapezoidCells takes one trapezoid directly. Both end in fillCells, which finds the cell
 * rows whose top lines fall inside the trapezoid and writes the value across the column span at
 * each of those lines.
 */
#include "shared/vxcc/base/geometry/RasterGrid.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/geometry/ScanlineSweep.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

struct CellSize {
  float width = 0.0f;
  float height = 0.0f;
};

// Cell width and height, or nothing usable (both 0) when no cell can be addressed.
// The box extent is formed in 64 bits: an inverted or very wide box overflows 32.
CellSize cellSize(const std::uint32_t* grid, int columns, int rows, const IntBox& box) {
  if (grid == nullptr || columns <= 0 || rows <= 0 || !box.valid()) {
    return {};
  }
  const std::int64_t boxWidth = static_cast<std::int64_t>(box.maximum.x) - box.minimum.x + 1;
  const std::int64_t boxHeight = static_cast<std::int64_t>(box.maximum.y) - box.minimum.y + 1;
  // Integer division drops any remainder: a box 100 units wide split into 8 columns gives cells 12
  // wide.
  const std::int64_t width = boxWidth / columns;
  const std::int64_t height = boxHeight / rows;
  if (width == 0 || height == 0) {
    return {};
  }
  return {static_cast<float>(width), static_cast<float>(height)};
}

// Rounds up (truncation plus 1 when there is a fraction) and clamps into [0, limit − 1].
// Clamping first in float keeps far-away values clear of the int conversion.
int roundUpIntoRange(float value, int limit) {
  // Example: 2.3 rounds up to 3, 2.0 stays 2, and −0.5 truncates to 0 and clamps at 0.
  const float clamped = std::fmin(std::fmax(value, -1.0f), static_cast<float>(limit));
  int index = saturatingTruncate(clamped);
  if (clamped > static_cast<float>(index)) {
    ++index;
  }
  return std::clamp(index, 0, limit - 1);
}

int truncateIntoRange(float value, int limit) {
  const float clamped = std::fmin(std::fmax(value, -1.0f), static_cast<float>(limit));
  return std::clamp(saturatingTruncate(clamped), 0, limit - 1);
}

bool finite(const vec2<float>& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

void fillCells(std::uint32_t* grid, int columns, int rows, const IntBox& box, CellSize cell,
               const Trapezoid& t, std::uint32_t value) {
  const float yp = t.upperLeft.y;
  const float yc = t.lowerLeft.y;
  if (!(yc > yp)) {
    return;
  }
  const float minX = static_cast<float>(box.minimum.x);
  const float minY = static_cast<float>(box.minimum.y);
  const int firstRow = roundUpIntoRange((yp - minY) / cell.height, rows);
  const int lastRow = truncateIntoRange((yc - minY) / cell.height, rows);
  for (int row = firstRow; row <= lastRow; ++row) {
    // Fraction of the way from the upper edge to the lower edge at this row's line. It is used to
    // interpolate the left and right x there; for row 2 in that example it is (20 − 15) / 27.
    const float c = (cell.height * static_cast<float>(row) - (yp - minY)) / (yc - yp);
    const float left = t.upperLeft.x + c * (t.lowerLeft.x - t.upperLeft.x);
    const float right = t.upperRight.x + c * (t.lowerRight.x - t.upperRight.x);
    const int firstColumn = roundUpIntoRange((left - minX) / cell.width, columns);
    const int lastColumn = roundUpIntoRange((right - minX) / cell.width, columns);
    // Rows are stored one after another, each columns entries long, so row·columns addresses the
    // row's first cell.
    std::uint32_t* line = grid + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    for (int column = firstColumn; column <= lastColumn; ++column) {
      line[column] = value;
    }
  }
}

struct GridFiller {
  std::uint32_t* grid;
  int columns;
  int rows;
  const IntBox& box;
  CellSize cell;
  std::uint32_t value;

  // The sweep passes integer levels for integer points. The levels are converted to float because
  // the crossings already are float.
  void band(int yp, int yc, const std::vector<float>& upper, const std::vector<float>& lower) {
    const float upperY = static_cast<float>(yp);
    const float lowerY = static_cast<float>(yc);
    forEachCrossingPair(upper, lower, [&](float a0, float a1, float b0, float b1) {
      fillCells(grid, columns, rows, box, cell,
                Trapezoid{{a0, upperY}, {a1, upperY}, {b0, lowerY}, {b1, lowerY}}, value);
    });
  }
};

}  // namespace

void rasterizePolygonToGrid(std::uint32_t* grid, int columns, int rows, const IntBox& box,
                            const vec2<int>* points, int count, std::uint32_t value) {
  const CellSize cell = cellSize(grid, columns, rows, box);
  if (cell.width == 0.0f) {
    return;
  }
  GridFiller filler{grid, columns, rows, box, cell, value};
  // The sweep's result is not checked here; whatever bands are produced are filled.
  runScanlineSweep(points, RingLayout::singleRing(count), filler);
}

void fillTrapezoidCells(std::uint32_t* grid, int columns, int rows, const IntBox& box,
                        const Trapezoid& trapezoid, std::uint32_t value) {
  // Corners that are not finite are rejected because they would make the row and column arithmetic
  // meaningless.
  const CellSize cell = cellSize(grid, columns, rows, box);
  if (cell.width == 0.0f || !finite(trapezoid.upperLeft) || !finite(trapezoid.upperRight) ||
      !finite(trapezoid.lowerLeft) || !finite(trapezoid.lowerRight)) {
    return;
  }
  fillCells(grid, columns, rows, box, cell, trapezoid, value);
}
