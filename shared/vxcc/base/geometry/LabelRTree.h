#pragma once

#include <algorithm>
#include <cstdint>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/geometry/LabelBox.h"

// The collision index of placed labels: a tree of nodes of up to four entries, each
// entry a stored LabelBox, a box covering it and everything in its child, and the
// child. A tree is reached through its root node, which callers embed. Nested boxes
// can make the tree a chain as deep as the number of boxes, so every walk is
// iterative.
struct LabelRTree {
  static constexpr int kEntries = 4;

  std::uint32_t count = 0;  // the low byte is the number of entries in use
  IntBox boxes[kEntries];
  LabelBox records[kEntries];
  LabelRTree* children[kEntries] = {nullptr, nullptr, nullptr, nullptr};
  std::uint32_t resetOnlyCounter = 0;  // only cleared, by clear
  std::uint32_t workCounter = 0;       // overlap visits, and children deleted by clear

  LabelRTree() = default;
  ~LabelRTree();
  LabelRTree(const LabelRTree&) = delete;
  LabelRTree& operator=(const LabelRTree&) = delete;

  int entryCount() const { return std::min(static_cast<int>(count & 0xFFu), kEntries); }

  // Stores a copy of `box` by its integer bounds, growing the entry boxes on its path.
  static void insert(LabelRTree* node, const LabelBox& box);

  // True when `box` collides with a box stored in `node` or below it: bounds overlap,
  // the centres are within the sum of the radii, and no axis of either box separates
  // them. Adds 1 to the work counter of every node visited.
  static bool overlaps(LabelRTree* node, const LabelBox& box);

  // The same test, except that a box of the query's own owner pair never blocks it, so a
  // name does not collide with its own icon. A query without owner, (0, 0), is blocked by
  // any box.
  static bool overlapsOtherOwner(LabelRTree* node, const LabelBox& box);

  // Deletes every node below `root` and empties it; the root's work counter then
  // holds the number of its children deleted.
  static void clear(LabelRTree* root);

 private:
  // Which stored boxes may block the query; the owner-aware test passes its own.
  using BlockingFilter = bool (*)(const LabelBox& stored, const LabelBox& query);

  // The one traversal behind every overlap test.
  static bool findBlockingBox(LabelRTree* node, const LabelBox& box, BlockingFilter blocks);

  // Insert's choices: the entry whose box holds b with the least width + height, or -1;
  // else the entry whose box grows least by b (first on ties).
  static int smallestContainingEntry(const LabelRTree& node, const IntBox& b);
  static int leastGrowingEntry(const LabelRTree& node, const IntBox& b);

  static void deleteSubtree(LabelRTree* node);
};

// The oriented-box collision test of the index, without the tree.
bool labelBoxesCollide(const LabelBox& a, const LabelBox& b);
