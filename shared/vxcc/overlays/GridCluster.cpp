/*
 * Range arithmetic for cluster cells: widen grows a range to its union box with another, and
 * intersects tests overlap on both axes.
 */
#include "shared/vxcc/overlays/GridCluster.h"

#include <algorithm>

void CellRange::widen(const CellRange& other) {
  firstColumn = std::min(firstColumn, other.firstColumn);
  firstRow = std::min(firstRow, other.firstRow);
  lastColumn = std::max(lastColumn, other.lastColumn);
  lastRow = std::max(lastRow, other.lastRow);
}

// Bounds are inclusive, so two ranges that share only one edge cell still intersect.
bool CellRange::intersects(const CellRange& other) const {
  return firstColumn <= other.lastColumn && firstRow <= other.lastRow &&
         lastColumn >= other.firstColumn && lastRow >= other.firstRow;
}

void GridCluster::finalize() {}
