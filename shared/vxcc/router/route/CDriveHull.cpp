#include "shared/vxcc/router/route/CDriveHull.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Half the number of cells the larger extent of the reached pieces may span.
constexpr int64_t kHalfCellsAcross = 50;
// Free cells around the grid, so that the outline can run round the filled cells.
constexpr int32_t kMargin = 2;
// A hole outline shorter than this is a gap between roads rather than unreached land.
constexpr std::size_t kSmallestHole = 11;
// Pieces beyond the range with this many points inside a hole make it unreached land.
constexpr int kOuterPointsOfAHole = 8;

// What a cell of the build holds.
constexpr uint8_t kFree = 0;
constexpr uint8_t kFilled = 1;
constexpr uint8_t kOutline = 2;
constexpr uint8_t kDeadEnd = 3;

// A grid cell: x is the column, y the row.
using Cell = vec2<int32_t>;
using NeighbourOrder = std::array<Cell, 8>;

// The outer outline turns clockwise round the filled cells from the left; holes start
// from their upper left.
constexpr NeighbourOrder kOutlineOrder{
    {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}};
constexpr NeighbourOrder kHoleOrder{
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
// Right, down, left, up: each with the next one encloses a diagonal.
constexpr std::array<Cell, 4> kDirect{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

Cell operator+(Cell a, Cell b) {
  return {a.x + b.x, a.y + b.y};
}

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The even-odd rule over one closed ring; its first edge runs from the last point.
bool insideRing(double x, double y, const vec2<int32_t>* ring, std::size_t count) {
  bool inside = false;
  if (count == 0) {
    return false;
  }
  vec2<int32_t> previous = ring[count - 1];
  for (std::size_t k = 0; k < count; ++k) {
    const vec2<int32_t> current = ring[k];
    if ((previous.y > y) != (current.y > y)) {
      const double crossing = previous.x + (y - previous.y) *
                                               (static_cast<double>(current.x) - previous.x) /
                                               (static_cast<double>(current.y) - previous.y);
      if (x < crossing) {
        inside = !inside;
      }
    }
    previous = current;
  }
  return inside;
}

// The cells of a build with a free margin, stored column by column.
class MarginGrid {
 public:
  MarginGrid(int32_t columns, int32_t rows)
      : width_(columns + 2 * kMargin),
        height_(rows + 2 * kMargin),
        cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kFree) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  bool contains(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < width_ && c.y < height_; }
  uint8_t at(Cell c) const { return contains(c) ? cells_[index(c)] : kFree; }
  void set(Cell c, uint8_t value) { cells_[index(c)] = value; }

  // Fills a cell of the grid without its margin.
  void fill(Cell c) { set(c + Cell{kMargin, kMargin}, kFilled); }

  // The cells of a digital line between two cells of the grid without its margin, one per
  // step along the longer axis.
  void fillLine(Cell from, Cell to) {
    if (to.x < from.x) {
      std::swap(from, to);
    }
    const int32_t dx = to.x - from.x;
    const int32_t dy = -std::abs(to.y - from.y);
    const int32_t stepY = from.y < to.y ? 1 : -1;
    int32_t error = dx + dy;
    Cell c = from;
    while (true) {
      fill(c);
      if (c == to) {
        return;
      }
      const int32_t doubled = 2 * error;
      if (doubled >= dy) {
        error += dy;
        ++c.x;
      }
      if (doubled <= dx) {
        error += dx;
        c.y += stepY;
      }
    }
  }

  void replace(uint8_t from, uint8_t to) { std::replace(cells_.begin(), cells_.end(), from, to); }

  // The eight neighbours holding the value; a neighbour counts only inside the grid and
  // off its first column and row.
  int countAround(Cell c, uint8_t value) const {
    int count = 0;
    for (const Cell& step : kOutlineOrder) {
      count += counted(c + step) == value ? 1 : 0;
    }
    return count;
  }

  int countDirect(Cell c, uint8_t value) const {
    int count = 0;
    for (const Cell& step : kDirect) {
      count += counted(c + step) == value ? 1 : 0;
    }
    return count;
  }

  // The cells of a closed outline from `start`, which ends it again; empty when the trace
  // backtracks past its start. Every cell is marked at most once as outline and once as
  // dead end, so the trace ends within twice the grid's cells.
  std::vector<Cell> trace(Cell start, const NeighbourOrder& order) {
    std::vector<Cell> path{start};
    while (true) {
      const Cell current = path.back();
      if (path.size() > 1 && current == start) {
        return path;
      }
      const std::optional<Cell> previous =
          path.size() > 1 ? std::optional<Cell>(path[path.size() - 2]) : std::nullopt;
      const auto next = std::find_if(order.begin(), order.end(), [&](const Cell& step) {
        return acceptable(current + step, previous, start);
      });
      if (next != order.end()) {
        set(current + *next, kOutline);
        path.push_back(current + *next);
        continue;
      }
      set(current, kDeadEnd);
      path.pop_back();
      if (path.empty()) {
        return path;
      }
    }
  }

 private:
  std::size_t index(Cell c) const {
    return static_cast<std::size_t>(c.y) +
           static_cast<std::size_t>(height_) * static_cast<std::size_t>(c.x);
  }

  uint8_t counted(Cell c) const { return c.x >= 1 && c.y >= 1 ? at(c) : kFree; }

  static bool traced(uint8_t value) { return value == kOutline || value == kDeadEnd; }

  // A free cell the outline may enter: the start, or a cell next to one to four filled
  // cells that neither closes a corner of the outline nor squeezes between it and them.
  bool acceptable(Cell q, const std::optional<Cell>& previous, Cell start) const {
    if (!contains(q) || at(q) != kFree || q == previous) {
      return false;
    }
    if (q == start) {
      return true;
    }
    const int filled = countAround(q, kFilled);
    if (filled < 1 || filled > 4) {
      return false;
    }
    const bool horizontal = traced(counted(q + kDirect[0])) || traced(counted(q + kDirect[2]));
    const bool vertical = traced(counted(q + kDirect[1])) || traced(counted(q + kDirect[3]));
    if (horizontal && vertical) {
      return false;
    }
    for (std::size_t i = 0; i < kDirect.size(); ++i) {
      const uint8_t a = at(q + kDirect[i]);
      const uint8_t b = at(q + kDirect[(i + 1) % kDirect.size()]);
      const uint8_t diagonal = at(q + kDirect[i] + kDirect[(i + 1) % kDirect.size()]);
      if ((a == kFilled && b == kFilled && diagonal == kOutline) ||
          (a == kOutline && b == kOutline && diagonal == kFilled)) {
        return false;
      }
    }
    return true;
  }

  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> cells_;
};

std::size_t pointCount(const std::vector<int32_t>& piece) {
  return piece.size() / 2;
}

MercatorPosition pointOf(const std::vector<int32_t>& piece, std::size_t k) {
  return {piece[2 * k], piece[2 * k + 1]};
}

}  // namespace

CDriveHull::CDriveHull(int32_t uniqueId) : CRouterOutput(uniqueId) {}

RouteStatus CDriveHull::build(const Pieces* innerBoundary, const Pieces* outerBoundary) {
  status = eCOMPUTATION_ERROR;
  if (!hasInput) {
    return eINVALID_PARAMS;
  }
  if (innerBoundary == nullptr) {
    status = eINVALID_PARAMS;
    return eINVALID_PARAMS;
  }
  points.clear();
  contourSizes.clear();
  centerX = input.startMercator[0];
  centerY = input.startMercator[1];
  outerPieces = outerBoundary != nullptr ? *outerBoundary : Pieces{};
  pieceCount = static_cast<int32_t>(std::min<std::size_t>(innerBoundary->size(), INT32_MAX));

  // Extremes and the longest step. Every point is tested against both ends of each axis:
  // a piece that only runs north or west has its other end too.
  bool anyPoint = false;
  double longestStep = 0.0;
  for (const std::vector<int32_t>& piece : *innerBoundary) {
    for (std::size_t k = 0; k < pointCount(piece); ++k) {
      const MercatorPosition p = pointOf(piece, k);
      if (!anyPoint) {
        minYPoint = maxYPoint = minXPoint = maxXPoint = p;
        anyPoint = true;
      }
      minYPoint = p.y < minYPoint.y ? p : minYPoint;
      maxYPoint = p.y > maxYPoint.y ? p : maxYPoint;
      minXPoint = p.x < minXPoint.x ? p : minXPoint;
      maxXPoint = p.x > maxXPoint.x ? p : maxXPoint;
      if (k > 0) {
        const MercatorPosition q = pointOf(piece, k - 1);
        longestStep = std::max(longestStep, std::hypot(static_cast<double>(p.x) - q.x,
                                                       static_cast<double>(p.y) - q.y));
      }
    }
  }
  maxStep = static_cast<float>(longestStep);
  if (!anyPoint) {
    return eCOMPUTATION_ERROR;
  }

  // Extents of pieces far apart pass the int range.
  const int64_t width = int64_t{maxXPoint.x} - minXPoint.x;
  const int64_t height = int64_t{maxYPoint.y} - minYPoint.y;
  const int64_t halfExtent = std::max(width, height) / 2;
  cellExponent = 0;
  while (kHalfCellsAcross << cellExponent < halfExtent) {
    ++cellExponent;
  }
  cellSize = int32_t{1} << cellExponent;

  points = {{0, 0},
            {kMercatorWorldSize, 0},
            {kMercatorWorldSize, kMercatorWorldSize},
            {0, kMercatorWorldSize}};
  contourSizes = {4};

  columns = static_cast<int32_t>(((width + cellSize - 1) >> cellExponent) + 1);
  rows = static_cast<int32_t>(((height + cellSize - 1) >> cellExponent) + 1);
  originX = static_cast<int32_t>((int64_t{minXPoint.x} >> cellExponent) << cellExponent);
  originY = static_cast<int32_t>((int64_t{minYPoint.y} >> cellExponent) << cellExponent);
  const auto cellOf = [this](MercatorPosition p) {
    return Cell{clampToInt32((int64_t{p.x} - originX) >> cellExponent),
                clampToInt32((int64_t{p.y} - originY) >> cellExponent)};
  };

  MarginGrid grid(columns, rows);
  for (const std::vector<int32_t>& piece : *innerBoundary) {
    for (std::size_t k = 0; k < pointCount(piece); ++k) {
      const Cell cell = cellOf(pointOf(piece, k));
      grid.fill(cell);
      if (k > 0) {
        grid.fillLine(cellOf(pointOf(piece, k - 1)), cell);
      }
    }
  }
  for (std::vector<int32_t>& piece : outerPieces) {
    for (std::size_t k = 0; k < pointCount(piece); ++k) {
      const Cell cell = cellOf(pointOf(piece, k));
      piece[2 * k] = cell.x;
      piece[2 * k + 1] = cell.y;
    }
  }

  // Appends the first `count` cells of a traced contour as the centres of their cells;
  // false when the contour is longer than its size can count.
  const auto appendContour = [this](const std::vector<Cell>& cells, std::size_t count) {
    if (count > kLargestContour) {
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      points.push_back(
          {clampToInt32(originX + int64_t{cellSize} * (cells[i].x - 1) - cellSize / 2),
           clampToInt32(originY + int64_t{cellSize} * (cells[i].y - 1) - cellSize / 2)});
    }
    contourSizes.push_back(static_cast<int16_t>(count));
    return true;
  };
  const auto fail = [this] {
    points.clear();
    contourSizes.clear();
    return eCOMPUTATION_ERROR;
  };

  // The outline starts left of the topmost filled cell of the first column, which holds
  // the cell of the westernmost point.
  int32_t firstRow = 0;
  while (firstRow < rows && grid.at({kMargin, firstRow + kMargin}) != kFilled) {
    ++firstRow;
  }
  const std::vector<Cell> outline = grid.trace({0, firstRow + kMargin}, kOutlineOrder);
  // The start, reached again, closes the outline without being a point of it.
  if (outline.empty() || !appendContour(outline, outline.size() - 1)) {
    return fail();
  }

  if (input.nonReachable) {
    grid.replace(kDeadEnd, kFree);
    for (int32_t c = kMargin; c <= columns + kMargin; ++c) {
      for (int32_t r = 1; r <= rows + kMargin; ++r) {
        const Cell seed{c, r};
        const int filled = grid.countAround(seed, kFilled);
        if (grid.at(seed) != kFree || filled < 1 || filled > 3 ||
            grid.countDirect(seed, kOutline) >= 2) {
          continue;
        }
        const std::vector<Cell> hole = grid.trace(seed, kHoleOrder);
        if (hole.size() < kSmallestHole) {
          continue;
        }
        // Each piece's points but its last, moved into the margin grid.
        int inside = 0;
        for (const std::vector<int32_t>& piece : outerPieces) {
          for (std::size_t k = 0; k + 1 < pointCount(piece); ++k) {
            const MercatorPosition p = pointOf(piece, k);
            inside += insideRing(static_cast<double>(p.x) + kMargin,
                                 static_cast<double>(p.y) + kMargin, hole.data(), hole.size())
                          ? 1
                          : 0;
          }
        }
        // A hole keeps its closing cell.
        if (inside >= kOuterPointsOfAHole && !appendContour(hole, hole.size())) {
          return fail();
        }
      }
    }
  }

  updateBoundingBox();
  status = eSUCCESS;
  return eSUCCESS;
}

void CDriveHull::updateBoundingBox() {
  mercBBox = {};
  for (std::size_t i = 4; i < points.size(); ++i) {
    mercBBox.add(points[i]);
  }
}

bool CDriveHull::getBoundingBox(std::array<int32_t, 4>& box) const {
  box = {std::min(mercBBox.minimum.x, mercBBox.maximum.x),
         std::min(mercBBox.minimum.y, mercBBox.maximum.y),
         std::max(mercBBox.minimum.x, mercBBox.maximum.x),
         std::max(mercBBox.minimum.y, mercBBox.maximum.y)};
  return status == eSUCCESS;
}

int32_t CDriveHull::containsPoint(double x, double y) const {
  if (status != eSUCCESS || points.size() < 7) {
    return 2;
  }
  // Each contour after the world square on its own, so that the outline and its holes
  // are never joined by edges of their own; a point in a hole crosses two.
  bool inside = false;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < contourSizes.size(); ++i) {
    const int32_t size = contourSizes[i];
    if (size < 0 || offset + static_cast<std::size_t>(size) > points.size()) {
      break;
    }
    if (i > 0) {
      inside ^= insideRing(x, y, points.data() + offset, static_cast<std::size_t>(size));
    }
    offset += static_cast<std::size_t>(size);
  }
  return inside ? 1 : 0;
}
