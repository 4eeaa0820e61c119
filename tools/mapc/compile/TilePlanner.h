#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

// A feature to place in a tile: the point that picks its cell (a way's first point, a
// POI's position), its bounding box, and what it costs against the tile's capacity (for
// roads: segments and one element; for shapes: one line or one polygon).
struct PlannedFeature {
  int32_t anchorX = 0;
  int32_t anchorY = 0;
  TileBox box;
  std::array<uint32_t, 2> cost{1, 0};
};

struct TileCapacity {
  std::array<uint64_t, 2> limit{4096, 4096};
};

// One tile: its id, the features it holds (indexes into the planned list, in input
// order) and its content box, which is the head box and the tree item box.
struct PlannedTile {
  uint32_t id = 0;
  TileBox contentBox;
  std::vector<uint32_t> features;
};

// Cuts features into tiles of one tree level: each feature goes to the grid cell (of side
// 2^cellShift units) holding its anchor; a cell over the capacity splits into four,
// recursively, and a single unit still over it is cut into runs in input order, so no
// tile passes the capacity. Tiles come in a fixed order (cells by row, then column;
// quarters north-west, north-east, south-west, south-east) and take ids from `nextId`
// on, which is advanced. False with `error` set when an id would reach 2^18 or a single
// feature alone passes the capacity.
bool planTiles(const std::vector<PlannedFeature>& features, int cellShift,
               const TileCapacity& capacity, uint32_t& nextId, std::vector<PlannedTile>& tiles,
               std::string& error);

}  // namespace mapc
