#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/data/access/FileLoadResult.h"
#include "shared/vxcc/data/formats/TileBox.h"

// One "roads", "shapes" or "pois" index file of a map version, held whole and walked in
// place: which tiles have boxes that meet a query box, within a range of levels.
//
// File: the root box (four int32), then the root node. A node is its size (u32, counted
// from its first byte), a flag byte (bits 0-4 level) and its contents. A branch node
// (level 0) holds up to two children, each after its box (flag bits 6 and 5); a child's
// contents are quantised in its own box. A level node holds a subtree box (bit 6), an item
// box and LEB128 id (bit 7), then its child (bit 6), which keeps the level node's frame.
// Boxes are four bytes quantised to 1/255 of the frame, minimum edges rounded up and
// maximum edges down.
//
// The file comes from the map data service, so the walk trusts nothing in it: every node
// is at least 5 bytes and lies within its parent and the data end, every field is read
// inside its node, and a damaged node ends that subtree's walk with the results so far
// kept. Nesting is walked with an explicit stack, so no file can exhaust the thread stack.
//
// Any number of threads may query a loaded tree; loading and clearing must not overlap a
// query.
class TileIndexTree {
 public:
  TileIndexTree();

  // Loads the whole file; true when a tree was loaded. A file that cannot be opened or
  // read leaves the tree as it was (kUnreadable in `result`); an empty file logs "File has
  // zero size: <path>" under "MapAccess" and leaves the tree empty, and one over the meta
  // file limit is not read (both kDamaged).
  bool loadFromFile(const std::string& path, FileLoadResult* result = nullptr);
  bool isEmpty() const { return data_.dataEnd() == data_.start(); }
  void clear() { data_.clear(); }

  // Appends the ids of the items whose level lies in [minimumLevel, maximumLevel] and whose
  // box meets `box`, in depth-first pre-order. The list is not cleared.
  void query(const TileBox& box, int32_t minimumLevel, int32_t maximumLevel,
             std::vector<uint32_t>& ids) const;
  void queryMode1(const TileBox& box, int32_t maximumLevel, std::vector<uint32_t>& ids) const {
    query(box, 1, maximumLevel, ids);
  }
  // query from level 1, appending in step the decoded item box and the level byte (the
  // item's level in bits 0-4, the node's flag bit 5 in bit 7).
  void queryWithBoxes(const TileBox& box, int32_t maximumLevel, std::vector<uint32_t>& ids,
                      std::vector<TileBox>& boxes, std::vector<uint8_t>& levels) const;
  // Maps every item id meeting the box (levels 1 to maximumLevel) to the largest entry id
  // not above it; ids below the second entry map to the first. Entries are the items of
  // level nodes whose subtree box meets the box. The map is cleared first.
  void queryEntries(const TileBox& box, int32_t maximumLevel,
                    std::map<uint32_t, uint32_t>& entries) const;

  // Decodes a quantised box over a frame; exposed for the writer's tests.
  static TileBox dequantise(const uint8_t bytes[4], const TileBox& frame);

 private:
  struct Walk;
  void walk(Walk& walk) const;

  MemoryStream data_;
};
