#pragma once

#include <cstdint>
#include <set>
#include <string>

// A nearby search request: places and streets around a position.
struct VXNearbySearchParam {
  float longitude = 1000.0f;
  float latitude = 1000.0f;
  int32_t radius = 0;  // metres
  std::string searchTerm;
  std::set<uint32_t> categories;
  int32_t searchType = 3;  // bit 0 places, bit 1 streets
  int32_t searchMode = 1;  // 1 offline, any other value online
  int32_t sortType = 1;
};
