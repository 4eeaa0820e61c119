/*
 * Ranks road-type codes, the nine rank-listed types being exactly those ranked 1 to 6 and every
 * other type ranking 7 to 10.
 */
#include "shared/vxcc/advice/crossings/RoadRank.h"

#include "shared/vxcc/router/route/RouteSegment.h"

int32_t roadRank(int32_t roadType) {
  switch (roadType) {
    case 9:
      return 1;
    case 24:
      return 2;
    case 13:
      return 3;
    case 17:
      return 4;
    case 10:
    case 14:
    case 18:
    case 25:
      return 5;
    case 21:
      return 6;
    case 26:
      return 7;
    case 19:
      return 8;
    case 5:
      return 9;
    default:
      return 10;
  }
}

bool isRankListed(int32_t roadType) {
  switch (roadType) {
    case 9:
    case 10:
    case 13:
    case 14:
    case 17:
    case 18:
    case 21:
    case 24:
    case 25:
      return true;
    default:
      return false;
  }
}

bool noAllowedRoadOutranks(const RouteItem& next) {
  const int32_t nextRank = roadRank(next.getOsmType());
  const auto& roads = next.allowedCrossroads;
  for (auto road = roads.rbegin(); road != roads.rend(); ++road) {
    const int32_t type = (*road)->getOsmType();
    if (!isRankListed(type)) {
      // Types [9, 26, 10] with next of type 13 (rank 3): 10 ranks 5, 26 ends the walk, so 9 is
      // never compared and the result is true.
      break;
    }
    if (roadRank(type) < nextRank) {
      return false;
    }
  }
  return true;
}
