#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// One font of a style: its files (named bare, resolved in the resource folders), size
// and the detail levels that use it.
struct StyleFont {
  bool defined = false;
  bool halo = true;
  float size = 8.0f;
  int32_t id = -1;
  // 1 for nearest filtering, 0 for linear, per detail level.
  std::array<uint32_t, 4> nearestFiltering{1, 1, 1, 1};
  std::set<int32_t> detailLevels;
  std::vector<std::string> fileNames;

  friend bool operator==(const StyleFont&, const StyleFont&) = default;
};
