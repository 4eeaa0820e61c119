#pragma once

#include <cstdint>
#include <string>

// One parent of a search result or map place: its street, city, state or country.
struct VXResultsParents {
  int32_t index = 0;
  int32_t type = 0;
  std::string name;
};
