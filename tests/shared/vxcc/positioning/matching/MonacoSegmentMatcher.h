#pragma once

#include <memory>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"

// The segment matcher alone over a private copy of the compiled Monaco map, with the route
// follower and the tunnel positioner it asks. Without the compiled data `access` and `matcher`
// stay empty.
struct MonacoSegmentMatcher {
  MonacoSegmentMatcher() {
    if (monaco.available()) {
      access = std::make_unique<MapAccess>(monaco.parameters, 0, registry);
      matcher = std::make_unique<SegmentMatcher>(access.get(), follower, tunnel);
    }
  }

  MonacoMapCopy monaco;
  MapVersionRegistry registry;
  std::unique_ptr<MapAccess> access;
  VisualAdviceCache adviceFiles;
  RouteFollower follower{adviceFiles, nullptr};
  TunnelPositioner tunnel;
  std::unique_ptr<SegmentMatcher> matcher;
};
