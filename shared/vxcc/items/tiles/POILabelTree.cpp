/*
 * Builds and searches a k-d tree of labels keyed by their anchors. build moves the labels into the
 * root; buildNode then sorts each range in place along x or y, switching axis at each level,
 * splits it at the midpoint of the range's bounds, and copies each leaf's range into that leaf.
 * Once the root has split it drops its own list, so after a build only leaves hold labels. query
 * follows right children in a loop and left children by recursion, as long as a node's bounds meet
 * the box. Each node's float bounds are rounded outwards so that they still contain every anchor.
 */
#include "shared/vxcc/items/tiles/POILabelTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Mercator coordinates above 2^24 are not all floats: the bounds must still hold the anchor.
float floatAtMost(double value) {
  // Rounds to the nearest float and steps one float down if that landed above: 16777217 rounds to
  // 16777216, which is below it and is kept.
  const auto rounded = static_cast<float>(value);
  return static_cast<double>(rounded) > value
             ? std::nextafter(rounded, -std::numeric_limits<float>::infinity())
             : rounded;
}

float floatAtLeast(double value) {
  // The mirror image, stepping up: 16777217 rounds down to 16777216, so the upper bound becomes
  // 16777218.
  const auto rounded = static_cast<float>(value);
  return static_cast<double>(rounded) < value
             ? std::nextafter(rounded, std::numeric_limits<float>::infinity())
             : rounded;
}

// Compared in double: a float would round the box's own edges.
bool meets(const POILabelTree& node, const MercatorBox& box) {
  return static_cast<double>(node.minX) <= box.maxX && static_cast<double>(node.maxX) >= box.minX &&
         static_cast<double>(node.minY) <= box.maxY && static_cast<double>(node.maxY) >= box.minY;
}

}  // namespace

bool compareLabelsByRank(const std::shared_ptr<MapLabel>& a, const std::shared_ptr<MapLabel>& b) {
  if (a->priority != b->priority) {
    return a->priority > b->priority;
  }
  return a->name > b->name;
}

bool compareLabelsByX(const std::shared_ptr<MapLabel>& a, const std::shared_ptr<MapLabel>& b) {
  return a->anchorX < b->anchorX;
}

bool compareLabelsByY(const std::shared_ptr<MapLabel>& a, const std::shared_ptr<MapLabel>& b) {
  return a->anchorY < b->anchorY;
}

void POILabelTree::clear() {
  // The sentinels form an inverted box, so the min and max folds in buildNode take their values
  // from the first anchor.
  minX = minY = kEmptyMin;
  maxX = maxY = kEmptyMax;
  left.reset();
  right.reset();
  labels.clear();
  estimatedBytes = 0;
}

void POILabelTree::query(const MercatorBox& box, std::vector<MapLabel*>& out) const {
  if (box.minX > box.maxX || box.minY > box.maxY) {
    return;
  }
  const auto minX = static_cast<double>(box.minX);
  const auto minY = static_cast<double>(box.minY);
  const auto maxX = static_cast<double>(box.maxX);
  const auto maxY = static_cast<double>(box.maxY);
  // A leaf's bounds can meet the box while some of its anchors lie outside it, so each label's
  // anchor is still tested against the box in double.
  for (const POILabelTree* node = this; node != nullptr && meets(*node, box);
       node = node->right.get()) {
    for (const auto& label : node->labels) {
      if (label->anchorX >= minX && label->anchorX <= maxX && label->anchorY >= minY &&
          label->anchorY <= maxY) {
        out.push_back(label.get());
      }
    }
    if (node->left != nullptr) {
      node->left->query(box, out);
    }
  }
}

std::size_t POILabelTree::build(Labels all) {
  clear();
  labels = std::move(all);
  // The root is handed iterators into its own list, so the sort and the children's copies work on
  // that list.
  estimatedBytes = buildNode(labels.begin(), labels.end(), true);
  // Each child copied its own range before this point, so the root can now drop its list; a root
  // that is still a leaf keeps its labels.
  if (!isLeaf()) {
    labels.clear();
  }
  return estimatedBytes;
}

std::size_t POILabelTree::buildNode(Labels::iterator first, Labels::iterator end, bool alongX) {
  for (auto it = first; it != end; ++it) {
    minX = std::min(minX, floatAtMost((*it)->anchorX));
    minY = std::min(minY, floatAtMost((*it)->anchorY));
    maxX = std::max(maxX, floatAtLeast((*it)->anchorX));
    maxY = std::max(maxY, floatAtLeast((*it)->anchorY));
  }
  const auto count = static_cast<std::size_t>(end - first);
  if (count <= kLeafLabels) {
    // When the root is itself the leaf, it already holds exactly this range, and assigning from
    // its own iterators is skipped.
    if (labels.empty() || labels.begin() != first || labels.end() != end) {
      labels.assign(first, end);
    }
    // Eight short labels with no spare capacity count 40 + 8 × 466 = 3768 bytes. Each spare slot
    // then takes 456 off the total, which stops at 0.
    std::size_t bytes = kNodeBytes;
    for (const auto& label : labels) {
      // A text longer than the string's own buffer is counted by its capacity instead.
      const bool longText = label->name.capacity() > std::string().capacity();
      bytes += longText ? kLongTextLabelBytes + label->name.capacity() : kLabelBytes;
    }
    const std::size_t freeSlots = labels.capacity() - labels.size();
    const std::size_t freeBytes = freeSlots * kFreeSlotBytes;
    return bytes > freeBytes ? bytes - freeBytes : 0;
  }
  // Sorting in place makes each half a contiguous range that a child can take by iterators.
  std::sort(first, end, alongX ? compareLabelsByX : compareLabelsByY);
  const double middle =
      alongX ? (static_cast<double>(minX) + maxX) / 2.0 : (static_cast<double>(minY) + maxY) / 2.0;
  auto split = std::find_if(first, end, [&](const std::shared_ptr<MapLabel>& label) {
    return (alongX ? label->anchorX : label->anchorY) >= middle;
  });
  // If every anchor falls on one side, for example nine labels that share an x, one child would
  // get the whole range and the recursion would never end. The range is then split at count / 2,
  // which here is 4.
  if (split == first || split == end) {
    split = first + static_cast<std::ptrdiff_t>(count / 2);
  }
  left = std::make_unique<POILabelTree>();
  right = std::make_unique<POILabelTree>();
  std::size_t bytes = kNodeBytes;
  // The axis alternates, so the children split on the other coordinate.
  bytes += left->buildNode(first, split, !alongX);
  bytes += right->buildNode(split, end, !alongX);
  return bytes;
}
