#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "shared/vxcc/overlays/clusters/ClusterItem.h"

// Columns and rows of a clustering grid's raster, bounds included. An empty range has
// its first values above its last ones, so widening it by a range gives that range.
struct CellRange {
  int32_t firstColumn = std::numeric_limits<int32_t>::max();
  int32_t firstRow = std::numeric_limits<int32_t>::max();
  int32_t lastColumn = std::numeric_limits<int32_t>::min();
  int32_t lastRow = std::numeric_limits<int32_t>::min();

  bool empty() const { return firstColumn > lastColumn || firstRow > lastRow; }
  void widen(const CellRange& other);
  bool intersects(const CellRange& other) const;

  friend bool operator==(const CellRange&, const CellRange&) = default;
};

// One group of places of a clustering grid, owned by the grid.
struct GridCluster {
  // The cluster's slot in the grid's list and the value of the cells it claims; never 0.
  uint16_t id = 0;
  std::vector<ClusterItem> members;  // in the order they joined
  // Every cell the cluster claimed in this run.
  CellRange extent;
  // The cells under its current box.
  CellRange range;
  // The leader's position, set by finalize.
  int32_t worldX = 0;
  int32_t worldY = 0;
  // Centre in the grid's turned frame, relative to its first corner.
  double gridX = 0.0;
  double gridY = 0.0;
  // Members not hidden, minus one.
  int32_t visibleCountMinusOne = 0;
  // Member indices: whose position the cluster takes, and whose icon stands for it.
  int32_t leader = -1;
  int32_t representative = -1;
  bool hasCustomMember = false;

  // Hides duplicates (a map place on a custom place, equal names of one type), counts
  // the visible members and picks the leader and the representative.
  void finalize();
  int32_t visibleCount() const { return visibleCountMinusOne + 1; }
};
