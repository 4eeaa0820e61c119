#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"

namespace mapc {

// One tile as the index tree lists it: its id, its tree level (1-31) and its true content
// box.
struct TreeItem {
  uint32_t id = 0;
  uint8_t level = 1;
  TileBox box;
};

// Writes a tile index tree file. Every item's quantised box is rounded outward, so the
// box a reader decodes contains the true one. The root box is the union of the items.
// Each subtree sits under a level node carrying one of its lowest-level items, so a
// reader skipping levels above its maximum skips whole subtrees; below that, items are
// split in halves along the wider axis by branch nodes, whose children are quantised in
// their own decoded boxes. An empty item list gives a tree a reader loads and finds
// nothing in: a zero root box over a branch node without children.
std::string writeTileIndexTree(std::vector<TreeItem> items);

// The four bytes of `box` quantised outward in `frame` (box within frame), and the box a
// reader decodes from them.
void quantiseOutward(const TileBox& box, const TileBox& frame, uint8_t out[4]);
TileBox decodeQuantised(const uint8_t bytes[4], const TileBox& frame);

}  // namespace mapc
