#pragma once

#include <cstdint>
#include <string>

// One visible member of the cluster under a tap.
struct ClusterHit {
  int32_t x = 0;  // Mercator
  int32_t y = 0;
  int32_t kind = 0;
  // A custom place's type, or a map place's category.
  int32_t type = 0;
  int32_t extra = 0;
  std::string name;
};
