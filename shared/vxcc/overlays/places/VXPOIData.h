#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One place category of the current style, as VX_GetPOIDataMap lists it.
struct VXPOIData {
  int32_t categoryId = 0;
  int32_t mainCategory = 0;
  int32_t secondCategory = 0;
  int32_t textureId = 0;
  std::string name;
  std::vector<std::string> strings;
};
