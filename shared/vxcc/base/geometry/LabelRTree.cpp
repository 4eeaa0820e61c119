/*
 * Implements the collision test and the label index. labelBoxesCollide rejects cheaply first, by
 * integer bounds and then by centre distance against the summed radii, before the separating-axis
 * test on the four axes of both boxes. insert descends from the root, extending entry boxes on the
 * way, and stops at an empty node or at a node with room whose least-growing entry box does not
 * overlap the new box. findBlockingBox walks the tree depth first with an explicit stack, and
 * deletion also uses a stack instead of recursion.
 */
#include "shared/vxcc/base/geometry/LabelRTree.h"

#include <cmath>
#include <vector>

namespace {

// True when axis `axis` of `owner` separates it from `other`.
bool axisSeparates(const LabelBox& owner, int axis, const LabelBox& other) {
  double low = owner.projectOnAxis(axis, other.corners[0]);
  double high = low;
  for (int i = 1; i < 4; ++i) {
    const double value = owner.projectOnAxis(axis, other.corners[i]);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // Intervals that only touch are not separated, so touching boxes collide.
  return owner.intervalMin[axis] > high || owner.intervalMax[axis] < low;
}

bool anyBoxBlocks(const LabelBox&, const LabelBox&) {
  return true;
}

bool otherOwnerBlocks(const LabelBox& stored, const LabelBox& query) {
  const bool queryHasOwner = query.ownerA != 0 || query.ownerB != 0;
  // Blocks unless the query has an owner pair and the stored box shares it exactly.
  return !queryHasOwner || stored.ownerA != query.ownerA || stored.ownerB != query.ownerB;
}

}  // namespace

bool labelBoxesCollide(const LabelBox& query, const LabelBox& stored) {
  if (!stored.bounds.overlaps(query.bounds)) {
    return false;
  }
  const double dx = static_cast<double>(stored.center.x) - query.center.x;
  const double dy = static_cast<double>(stored.center.y) - query.center.y;
  const double radii = static_cast<double>(stored.radius) + query.radius;
  if (std::sqrt(dx * dx + dy * dy) > radii) {
    return false;
  }
  return !axisSeparates(query, 0, stored) && !axisSeparates(query, 1, stored) &&
         !axisSeparates(stored, 0, query) && !axisSeparates(stored, 1, query);
}

LabelRTree::~LabelRTree() {
  for (LabelRTree*& child : children) {
    deleteSubtree(child);
    child = nullptr;
  }
}

void LabelRTree::deleteSubtree(LabelRTree* node) {
  std::vector<LabelRTree*> pending;
  if (node != nullptr) {
    pending.push_back(node);
  }
  while (!pending.empty()) {
    LabelRTree* current = pending.back();
    pending.pop_back();
    // Children are nulled before delete so that the destructor of current finds nothing left to
    // delete; each node is deleted once.
    for (LabelRTree*& child : current->children) {
      if (child != nullptr) {
        pending.push_back(child);
        child = nullptr;
      }
    }
    delete current;
  }
}

void LabelRTree::insert(LabelRTree* node, const LabelBox& box) {
  if (node == nullptr) {
    return;
  }
  const IntBox& b = box.bounds;
  while (node->entryCount() > 0) {
    // An entry whose box already holds b is followed without growing any box.
    int chosen = smallestContainingEntry(*node, b);
    if (chosen < 0) {
      chosen = leastGrowingEntry(*node, b);
      IntBox& entryBox = node->boxes[chosen];
      // When the node is full, the box must go down some child even if no entry box overlaps it.
      if (!entryBox.overlaps(b) && node->entryCount() < kEntries) {
        break;  // room here, and no entry box to extend
      }
      // An empty b grows nothing; an empty entry box is replaced by b.
      if (b.valid() && entryBox.valid()) {
        entryBox.add(b);
      } else if (b.valid()) {
        entryBox = b;
      }
    }
    if (node->children[chosen] == nullptr) {
      node->children[chosen] = new LabelRTree();
    }
    node = node->children[chosen];
  }
  const int slot = node->entryCount();
  node->boxes[slot] = b;
  node->records[slot] = box;
  // Keeps the high bits of count and sets the low byte to the new entry count: 0x102 with slot 2
  // becomes 0x103.
  node->count = (node->count & ~0xFFu) | static_cast<std::uint32_t>(slot + 1);
}

int LabelRTree::smallestContainingEntry(const LabelRTree& node, const IntBox& b) {
  int chosen = -1;
  for (int i = 0; i < node.entryCount(); ++i) {
    if (node.boxes[i].contains(b) &&
        (chosen < 0 || node.boxes[i].halfPerimeter() < node.boxes[chosen].halfPerimeter())) {
      chosen = i;
    }
  }
  return chosen;
}

int LabelRTree::leastGrowingEntry(const LabelRTree& node, const IntBox& b) {
  int chosen = 0;
  std::int64_t leastGrowth = 0;
  for (int i = 0; i < node.entryCount(); ++i) {
    // An invalid entry box counts as itself: adding b does not grow it.
    IntBox grown = node.boxes[i];
    if (grown.valid()) {
      grown.add(b);
    }
    const std::int64_t growth = grown.halfPerimeter() - node.boxes[i].halfPerimeter();
    if (i == 0 || growth < leastGrowth) {
      chosen = i;
      leastGrowth = growth;
    }
  }
  return chosen;
}

bool LabelRTree::overlaps(LabelRTree* node, const LabelBox& box) {
  return findBlockingBox(node, box, anyBoxBlocks);
}

bool LabelRTree::overlapsOtherOwner(LabelRTree* node, const LabelBox& box) {
  return findBlockingBox(node, box, otherOwnerBlocks);
}

bool LabelRTree::findBlockingBox(LabelRTree* node, const LabelBox& box, BlockingFilter blocks) {
  struct Frame {
    LabelRTree* node;
    int nextEntry;
  };
  if (node == nullptr) {
    return false;
  }
  std::vector<Frame> path;
  ++node->workCounter;
  path.push_back({node, 0});
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.nextEntry >= frame.node->entryCount()) {
      path.pop_back();
      continue;
    }
    // Advanced before a child is pushed, so the frame resumes at the next entry once the child is
    // finished.
    const int i = frame.nextEntry++;
    LabelRTree* current = frame.node;
    if (!current->boxes[i].overlaps(box.bounds)) {
      continue;
    }
    // The owner filter runs before the costly test; a record that does not block or does not
    // collide still lets its child be searched, since the entry box covers the whole child.
    if (blocks(current->records[i], box) && labelBoxesCollide(box, current->records[i])) {
      return true;
    }
    if (LabelRTree* child = current->children[i]) {
      ++child->workCounter;
      path.push_back({child, 0});  // invalidates `frame`
    }
  }
  return false;
}

void LabelRTree::clear(LabelRTree* root) {
  if (root == nullptr) {
    return;
  }
  // Zeroing count drops every entry and the high bits too.
  root->count = 0;
  root->resetOnlyCounter = 0;
  root->workCounter = 0;
  for (LabelRTree*& child : root->children) {
    if (child != nullptr) {
      ++root->workCounter;
      deleteSubtree(child);
      child = nullptr;
    }
  }
}
