#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/view/VXViewState.h"

// A k-d tree over the place labels of one category of a tile, so that the label pass finds
// the labels of a screen area without walking them all. Leaves hold up to eight labels.
class POILabelTree {
 public:
  static constexpr std::size_t kLeafLabels = 8;
  // What a node counts for in the memory estimate, and a label in a leaf.
  static constexpr std::size_t kNodeBytes = 40;
  static constexpr std::size_t kLabelBytes = 466;
  static constexpr std::size_t kLongTextLabelBytes = 455;
  static constexpr std::size_t kFreeSlotBytes = 456;

  using Labels = std::vector<std::shared_ptr<MapLabel>>;

  // Builds the tree over the labels, splitting on x first; answers its byte estimate.
  std::size_t build(Labels labels);
  // Drops the labels and children.
  void clear();
  // Appends the labels whose anchor lies in the box, edges included; an inverted box finds
  // nothing.
  void query(const MercatorBox& box, std::vector<MapLabel*>& out) const;

  bool isLeaf() const { return left == nullptr; }

  // Over the anchors, rounded outwards so that no anchor lies outside; empty while the tree
  // holds nothing.
  float minX = kEmptyMin;
  float minY = kEmptyMin;
  float maxX = kEmptyMax;
  float maxY = kEmptyMax;
  std::unique_ptr<POILabelTree> left;
  std::unique_ptr<POILabelTree> right;
  Labels labels;
  std::size_t estimatedBytes = 0;

 private:
  static constexpr float kEmptyMin = 3.402823466e+38f;
  static constexpr float kEmptyMax = -3.402823466e+38f;

  std::size_t buildNode(Labels::iterator first, Labels::iterator end, bool alongX);
};

// Larger rank first, then the larger text.
bool compareLabelsByRank(const std::shared_ptr<MapLabel>& a, const std::shared_ptr<MapLabel>& b);
bool compareLabelsByX(const std::shared_ptr<MapLabel>& a, const std::shared_ptr<MapLabel>& b);
bool compareLabelsByY(const std::shared_ptr<MapLabel>& a, const std::shared_ptr<MapLabel>& b);
