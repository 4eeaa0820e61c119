#pragma once

#include <cstddef>
#include <vector>

#include "shared/vxcc/items/labels/TextLabel.h"

// An ordered list of label candidates; labels are copied in and placed in list order.
class LabelList {
 public:
  void add(const TextLabel& label) { labels_.push_back(label); }
  // Empties the list, keeping its capacity.
  void clear() { labels_.clear(); }
  std::size_t size() const { return labels_.size(); }
  bool empty() const { return labels_.empty(); }

  std::vector<TextLabel>& labels() { return labels_; }
  const std::vector<TextLabel>& labels() const { return labels_; }
  auto begin() { return labels_.begin(); }
  auto end() { return labels_.end(); }
  auto begin() const { return labels_.begin(); }
  auto end() const { return labels_.end(); }

 private:
  std::vector<TextLabel> labels_;
};
