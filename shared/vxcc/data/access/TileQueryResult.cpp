/*
 * Keeps each tile group's id, box and byte lists in step, so index i in all three describes one
 * tile; clearLists empties all three groups.
 */
#include "shared/vxcc/data/access/TileQueryResult.h"

void TileGroup::append(int32_t id, const std::array<int32_t, 4>& box, uint8_t byte) {
  ids.push_back(id);
  boxes.push_back(box);
  bytes.push_back(byte);
}

void TileGroup::clear() {
  ids.clear();
  boxes.clear();
  bytes.clear();
}

void TileQueryResult::clearLists() {
  roads.clear();
  shapes.clear();
  places.clear();
}
