/*
 * Builds the tile part of a traffic request address from the map version, the tile, its kind's
 * request level and the held data's time stamp.
 */
#include "shared/vxcc/traffic/TrafficTilePath.h"

namespace {

int32_t requestLevel(int32_t fc) {
  switch (fc) {
    case kTrafficFlowMajor:
      return 1;
    case kTrafficFlowMinor:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

bool trafficTilePath(const TrafficTileEntry& request, uint32_t mapVersion, std::string& path) {
  if (mapVersion == 0) {
    return false;
  }
  // Worked: version 7, tile 42, minor flow and timestamp 0 give "7/42/3/0/".
  path = std::to_string(mapVersion) + '/' + std::to_string(request.tileId) + '/' +
         std::to_string(requestLevel(request.fc)) + '/' + std::to_string(request.timestamp) + '/';
  return true;
}
