#pragma once

#include <cstdint>
#include <string>

// A one-line search request: free text, near a position, in one package or all.
struct VXOneLineSearchParam {
  int32_t searchMode = 0;  // 2 online, any other value offline
  int32_t geocoder = 0;    // 1, 2 or 4
  float latitude = 0.0f;
  float longitude = 0.0f;
  std::string packageCode;  // empty: every installed package
  std::string searchTerm;
};
