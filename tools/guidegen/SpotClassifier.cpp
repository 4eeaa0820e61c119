/*
 * Maps tags to activity ids through a fixed table of rows. Each row has a key and either a list of
 * accepted values or none, meaning any non-empty value. classify collects the ids of every
 * matching row; mainTagValue returns the tag value of the first matching row.
 */
#include "tools/guidegen/SpotClassifier.h"

#include <vector>

namespace guidegen {
namespace {

struct Row {
  int activity;
  const char* key;
  std::vector<std::string> values;  // empty: any value
};

// Row order decides mainTagValue. Example: for amenity=cafe and historic=yes, classify gives {1,
// 2} and the main value is "cafe", because the restaurant row comes first.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {1, "amenity", {"restaurant", "cafe", "bar", "pub", "fast_food", "ice_cream"}},
      {2, "tourism", {"museum", "attraction", "viewpoint", "gallery", "artwork"}},
      {2, "historic", {}},
      {3, "tourism", {"hotel", "hostel", "guest_house", "apartment"}},
      {4, "shop", {}},
      {5, "leisure", {"park", "garden", "marina", "beach_resort", "sports_centre"}},
      {5, "natural", {"beach"}},
      {6, "amenity", {"theatre", "cinema", "casino", "nightclub", "arts_centre"}},
  };
  return table;
}

const Row* match(const Row& row, const Tags& tags) {
  const auto found = tags.find(row.key);
  // An empty value never matches, not even for any-value rows.
  if (found == tags.end() || found->second.empty()) {
    return nullptr;
  }
  if (row.values.empty()) {
    return &row;
  }
  for (const auto& value : row.values) {
    if (value == found->second) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

std::set<int> classify(const Tags& tags) {
  std::set<int> activities;
  for (const auto& row : rows()) {
    if (match(row, tags) != nullptr) {
      activities.insert(row.activity);
    }
  }
  return activities;
}

std::string mainTagValue(const Tags& tags) {
  for (const auto& row : rows()) {
    if (match(row, tags) != nullptr) {
      return tags.at(row.key);
    }
  }
  return {};
}

}  // namespace guidegen
