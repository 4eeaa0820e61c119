/*
 * Splits features into tiles by their anchor: each grid cell is placed as one tile when its summed
 * costs fit. Otherwise it is quartered recursively and, at a one-unit cell, cut into runs. Planner
 * holds references to the caller's inputs and outputs, so ids and tiles accumulate in place.
 */
#include "tools/mapc/compile/TilePlanner.h"

#include <algorithm>
#include <map>
#include <utility>

namespace mapc {

namespace {

// Tile ids must stay below 2^18, so the largest id handed out is 262,143.
constexpr uint32_t kIdLimit = 1u << 18;

struct Planner {
  const std::vector<PlannedFeature>& features;
  const TileCapacity& capacity;
  uint32_t& nextId;
  std::vector<PlannedTile>& tiles;
  std::string& error;

  bool fits(const std::vector<uint32_t>& members) const {
    // The sums are 64-bit so that many 32-bit costs cannot wrap before the comparison.
    std::array<uint64_t, 2> total{0, 0};
    for (const uint32_t index : members) {
      for (size_t k = 0; k < total.size(); ++k) {
        total[k] += features[index].cost[k];
      }
    }
    return total[0] <= capacity.limit[0] && total[1] <= capacity.limit[1];
  }

  bool emit(const std::vector<uint32_t>& members) {
    // Empty quarters produce no tile and consume no id.
    if (members.empty()) {
      return true;
    }
    if (nextId >= kIdLimit) {
      error = "more than 262,143 tiles of one kind";
      return false;
    }
    PlannedTile tile;
    tile.id = nextId++;
    tile.features = members;
    tile.contentBox = features[members.front()].box;
    for (const uint32_t index : members) {
      const TileBox& box = features[index].box;
      tile.contentBox.x0 = std::min(tile.contentBox.x0, box.x0);
      tile.contentBox.y0 = std::min(tile.contentBox.y0, box.y0);
      tile.contentBox.x1 = std::max(tile.contentBox.x1, box.x1);
      tile.contentBox.y1 = std::max(tile.contentBox.y1, box.y1);
    }
    tiles.push_back(std::move(tile));
    return true;
  }

  // Runs in input order, each as long as the capacity allows.
  bool emitInRuns(const std::vector<uint32_t>& members) {
    std::vector<uint32_t> run;
    std::array<uint64_t, 2> total{0, 0};
    for (const uint32_t index : members) {
      const std::array<uint32_t, 2>& cost = features[index].cost;
      if (cost[0] > capacity.limit[0] || cost[1] > capacity.limit[1]) {
        error = "one feature alone passes the tile capacity";
        return false;
      }
      // Greedy cutting: with limits {4096, 4096} and each cost {1000, 1}, four features fill a run
      // (4000), and the fifth starts a new one.
      if (total[0] + cost[0] > capacity.limit[0] || total[1] + cost[1] > capacity.limit[1]) {
        if (!emit(run)) {
          return false;
        }
        run.clear();
        total = {0, 0};
      }
      run.push_back(index);
      total[0] += cost[0];
      total[1] += cost[1];
    }
    return emit(run);
  }

  bool place(const std::vector<uint32_t>& members, int64_t cellX, int64_t cellY, int shift) {
    if (fits(members)) {
      return emit(members);
    }
    // A one-unit cell cannot be split further, so its members are cut into consecutive runs
    // instead.
    if (shift == 0) {
      return emitInRuns(members);
    }
    std::array<std::vector<uint32_t>, 4> quarters;
    const int childShift = shift - 1;
    for (const uint32_t index : members) {
      // The child coordinates minus twice the parent's give 0 or 1. For example, with shift 3,
      // cellX 1 covering units 8 to 15 and anchor 13, 13 >> 2 = 3 and 3 - 2 = 1, so the feature
      // goes to the east half.
      const int64_t qx = (int64_t{features[index].anchorX} >> childShift) - cellX * 2;
      const int64_t qy = (int64_t{features[index].anchorY} >> childShift) - cellY * 2;
      // The index qy * 2 + qx orders the quarters north-west, north-east, south-west, south-east,
      // and this loop visits them in that order.
      quarters[static_cast<size_t>(qy * 2 + qx)].push_back(index);
    }
    for (size_t q = 0; q < quarters.size(); ++q) {
      if (!place(quarters[q], cellX * 2 + static_cast<int64_t>(q % 2),
                 cellY * 2 + static_cast<int64_t>(q / 2), childShift)) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace

bool planTiles(const std::vector<PlannedFeature>& features, int cellShift,
               const TileCapacity& capacity, uint32_t& nextId, std::vector<PlannedTile>& tiles,
               std::string& error) {
  // Rows, then columns; members keep their input order.
  std::map<std::pair<int64_t, int64_t>, std::vector<uint32_t>> cells;
  for (uint32_t index = 0; index < features.size(); ++index) {
    const PlannedFeature& feature = features[index];
    cells[{int64_t{feature.anchorY} >> cellShift, int64_t{feature.anchorX} >> cellShift}].push_back(
        index);
  }
  Planner planner{features, capacity, nextId, tiles, error};
  for (const auto& [cell, members] : cells) {
    // Keys are stored as (row, column) for row-major order, while place takes x before y, hence
    // the swap.
    if (!planner.place(members, cell.second, cell.first, cellShift)) {
      return false;
    }
  }
  return true;
}

}  // namespace mapc
