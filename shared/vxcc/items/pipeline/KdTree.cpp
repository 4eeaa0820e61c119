/*
 * A kd-tree over part boxes, answering which parts overlap a box. build sorts the parts by their
 * box centres on alternating axes and splits each node where the part maxima reach the node's
 * centre. Only leaves hold parts. It answers an estimated memory size. query descends only into
 * nodes whose box overlaps and collects the overlapping parts.
 */
#include "shared/vxcc/items/pipeline/KdTree.h"

#include <algorithm>

namespace {

// The sum is taken in 64 bits, so large coordinates can't overflow; division truncates toward
// zero, so centre(-3, 0) is -1.
int32_t centre(int32_t low, int32_t high) {
  return static_cast<int32_t>((static_cast<int64_t>(low) + high) / 2);
}

// A node splits only with at least kSplitMinParts parts and more than kSplitMinElements elements
// in all.
bool shouldSplit(const PartInItem* first, const PartInItem* last) {
  if (last - first < KdTree::kSplitMinParts) {
    return false;
  }
  int64_t elements = 0;
  for (const PartInItem* part = first; part != last; ++part) {
    elements += part->count;
  }
  return elements > KdTree::kSplitMinElements;
}

}  // namespace

std::size_t KdTree::build(std::vector<PartInItem> parts) {
  reset();
  if (parts.empty()) {
    return 0;
  }
  // The parts are taken by value, so sorting them in place leaves the caller's vector untouched.
  memorySize_ = buildNode(root_, parts.data(), parts.data() + parts.size(), true);
  return memorySize_;
}

void KdTree::reset() {
  root_ = Node{};
  memorySize_ = 0;
}

std::size_t KdTree::buildNode(Node& node, PartInItem* first, PartInItem* last, bool splitOnX) {
  node.depth = 1;
  for (const PartInItem* part = first; part != last; ++part) {
    node.box.add(part->box);
  }
  if (!shouldSplit(first, last)) {
    node.parts.assign(first, last);
    // A leaf's cost is estimated at 40 bytes for the node plus 24 for each part.
    return 40 + 24 * node.parts.size();
  }
  const auto axisCentre = [splitOnX](const PartInItem& part) {
    return splitOnX ? centre(part.box.minimum.x, part.box.maximum.x)
                    : centre(part.box.minimum.y, part.box.maximum.y);
  };
  std::sort(first, last, [&axisCentre](const PartInItem& a, const PartInItem& b) {
    return axisCentre(a) < axisCentre(b);
  });
  // Split at the first part, in centre order, whose maximum reaches the node's centre; if that is
  // the first part or none, the range is halved instead, so 10 parts split 5 and 5.
  const float middle =
      splitOnX ? static_cast<float>(centre(node.box.minimum.x, node.box.maximum.x))
               : static_cast<float>(centre(node.box.minimum.y, node.box.maximum.y));
  PartInItem* split = std::find_if(first, last, [splitOnX, middle](const PartInItem& part) {
    return static_cast<float>(splitOnX ? part.box.maximum.x : part.box.maximum.y) >= middle;
  });
  if (split == first || split == last) {
    split = first + (last - first) / 2;
  }
  std::size_t size = 40;
  int32_t childDepth = 0;
  if (split != first) {
    node.left = std::make_unique<Node>();
    size += buildNode(*node.left, first, split, !splitOnX);
    childDepth = node.left->depth;
  }
  if (split != last) {
    node.right = std::make_unique<Node>();
    size += buildNode(*node.right, split, last, !splitOnX);
    childDepth = std::max(childDepth, node.right->depth);
  }
  node.depth = 1 + childDepth;
  return size;
}

void KdTree::query(const ItemBox& box, std::vector<PartInItem>& out) const {
  queryNode(root_, box, out);
}

// Left children are searched by recursion and right children by the loop, so recursion deepens
// only along left branches; a node box holds all its parts' boxes, so a miss prunes the whole
// subtree.
void KdTree::queryNode(const Node& node, const ItemBox& box, std::vector<PartInItem>& out) {
  const Node* current = &node;
  while (current != nullptr) {
    if (!current->box.overlaps(box)) {
      return;
    }
    for (const PartInItem& part : current->parts) {
      if (part.box.overlaps(box)) {
        out.push_back(part);
      }
    }
    if (current->left) {
      queryNode(*current->left, box, out);
    }
    current = current->right.get();
  }
}
