#pragma once

#include <cstdint>
#include <memory>

#include "shared/vxcc/positioning/records/GpsPosition.h"

class RouteItem;

// The matcher's matched position: where on the road network (or on the followed route) the
// position was placed. The segment matcher fills the identifiers; -1 means none.
struct MatchedPosition : GpsPosition {
  int32_t segmentIndex = -1;
  int32_t tileId = -1;
  // A further identifier of the match, carried along and not read by matching.
  int32_t thirdId = -1;
  // 1 when the position travels the segment in its own direction, 0 against it.
  int32_t forward = 1;
  // The route item or road element the position lies on; empty when none.
  std::shared_ptr<RouteItem> routeItem;
};
