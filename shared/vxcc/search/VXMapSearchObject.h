#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/search/VXExtraResultInfo.h"
#include "shared/vxcc/search/VXResultsParents.h"

// One search result as the flat interface hands it out.
struct VXMapSearchObject {
  int32_t type = 0;  // 8 a street, 9 a place or house number
  uint64_t id = 0;
  std::string name;
  std::vector<VXResultsParents> parents;
  int32_t mercatorX = 0;
  int32_t mercatorY = 0;
  float longitude = 0.0f;
  float latitude = 0.0f;
  int32_t category = 0;
  // The package the result comes from; for travel-guide results the package address.
  std::string packageCode;
  int32_t childCount = 0;
  int32_t downloaded = 1;
  // The online provider's details; empty for offline results.
  std::shared_ptr<VXExtraResultInfo> extraInfo;
};
