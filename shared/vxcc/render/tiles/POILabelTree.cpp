/*
 * Builds a two-dimensional tree of map labels by anchor point and estimates its bytes. Each node
 * widens its bounds over its range. It then either keeps up to kLeafLabels labels as a leaf, or
 * sorts the range and splits it at the midpoint of its bounds, alternating x and y by depth. The
 * root keeps the labels only when it is itself a leaf.
 */
#include "shared/vxcc/render/tiles/POILabelTree.h"

#include <algorithm>
#include <string>

// Higher priority comes first; equal priorities order by name, descending.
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
  minX = minY = kEmptyMin;
  maxX = maxY = kEmptyMax;
  left.reset();
  right.reset();
  labels.clear();
  estimatedBytes = 0;
}

std::size_t POILabelTree::build(Labels all) {
  clear();
  labels = std::move(all);
  // Nodes sort subranges of the root's own vector in place; leaves below the root copy theirs.
  estimatedBytes = buildNode(labels.begin(), labels.end(), true);
  if (!isLeaf()) {
    labels.clear();
  }
  return estimatedBytes;
}

std::size_t POILabelTree::buildNode(Labels::iterator first, Labels::iterator end, bool alongX) {
  for (auto it = first; it != end; ++it) {
    minX = std::min(minX, static_cast<float>((*it)->anchorX));
    minY = std::min(minY, static_cast<float>((*it)->anchorY));
    maxX = std::max(maxX, static_cast<float>((*it)->anchorX));
    maxY = std::max(maxY, static_cast<float>((*it)->anchorY));
  }
  const auto count = static_cast<std::size_t>(end - first);
  if (count <= kLeafLabels) {
    // A root leaf already holds the range and is not copied; child nodes start empty and copy
    // theirs.
    if (labels.empty() || labels.begin() != first || labels.end() != end) {
      labels.assign(first, end);
    }
    std::size_t bytes = kNodeBytes;
    for (const auto& label : labels) {
      // A text longer than the string's own buffer is counted by its capacity instead.
      const bool longText = label->name.capacity() > std::string().capacity();
      bytes += longText ? kLongTextLabelBytes + label->name.capacity() : kLabelBytes;
    }
    // Unused capacity is subtracted at kFreeSlotBytes per slot, and the estimate never goes below
    // 0.
    const std::size_t freeSlots = labels.capacity() - labels.size();
    const std::size_t freeBytes = freeSlots * kFreeSlotBytes;
    return bytes > freeBytes ? bytes - freeBytes : 0;
  }
  std::sort(first, end, alongX ? compareLabelsByX : compareLabelsByY);
  const double middle = alongX ? (static_cast<double>(minX) + maxX) / 2.0
                               : (static_cast<double>(minY) + maxY) / 2.0;
  auto split = std::find_if(first, end, [&](const std::shared_ptr<MapLabel>& label) {
    return (alongX ? label->anchorX : label->anchorY) >= middle;
  });
  // When every anchor falls on one side, such as all labels sharing one x, the range is halved by
  // count instead.
  if (split == first || split == end) {
    split = first + static_cast<std::ptrdiff_t>(count / 2);
  }
  left = std::make_unique<POILabelTree>();
  right = std::make_unique<POILabelTree>();
  std::size_t bytes = kNodeBytes;
  bytes += left->buildNode(first, split, !alongX);
  bytes += right->buildNode(split, end, !alongX);
  return bytes;
}
