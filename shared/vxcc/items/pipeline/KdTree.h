#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/vxcc/items/pipeline/ItemBox.h"

// One drawable range of an item: its first element (vertex or index), its element count and
// the absolute Mercator box of its geometry.
struct PartInItem {
  int32_t first = 0;
  int32_t count = 0;
  ItemBox box;
};

// The part index of a long item: a two-dimensional tree of part boxes, split alternately on
// x and y while a node holds at least three parts of more than 300 elements.
class KdTree {
 public:
  struct Node {
    int32_t depth = 1;
    ItemBox box;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    std::vector<PartInItem> parts;  // leaves only
  };

  static constexpr int32_t kSplitMinParts = 3;
  static constexpr int64_t kSplitMinElements = 300;

  // Replaces the tree by one over `parts` and answers its reported size: 40 bytes per node
  // and 24 per leaf part.
  std::size_t build(std::vector<PartInItem> parts);
  void reset();
  // Appends every part whose box meets `box`, left side first.
  void query(const ItemBox& box, std::vector<PartInItem>& out) const;

  bool empty() const { return !root_.box.valid() && root_.parts.empty() && !root_.left && !root_.right; }
  const Node& root() const { return root_; }
  std::size_t memorySize() const { return memorySize_; }

 private:
  static std::size_t buildNode(Node& node, PartInItem* first, PartInItem* last, bool splitOnX);
  static void queryNode(const Node& node, const ItemBox& box, std::vector<PartInItem>& out);

  Node root_;
  std::size_t memorySize_ = 0;
};
