#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/geometry/BBox2.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/router/route/RoadPage.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

// What one route of a route server answer carries: the main route or an alternative.
struct ServerRouteResult {
  ServerRouteResult() { segmentPenalties.max_load_factor(1.0f); }

  int32_t mapVersion = 0;
  std::vector<RoadPage> pages;
  // x, y pairs.
  std::vector<int32_t> mercatorPoints;
  std::vector<uint32_t> corridorPages;
  std::vector<std::string> countryCodes;
  // Directional segment id to cost factor.
  std::unordered_map<int32_t, float> segmentPenalties;
  // Only oneWay, distance, factor and firstSegment are set; no route is held.
  std::vector<RouteReference> routePieces;
  // Where the route starts and ends on its first and last page: the shape-point index
  // and the offset within that piece.
  int32_t startPointIndex = 0;
  float startOffset = 0.0f;
  int32_t destinationPointIndex = 0;
  float destinationOffset = 0.0f;
  float duration = 0.0f;
  float durationNoTraffic = 0.0f;
  float routeLength = 0.0f;
  bool hasTolls = false;
  bool hasFerries = false;
  bool hasHighWays = false;
  SRouteProfile routeProfile{};
  BBox2<MercatorPosition> mercBBox;
  std::vector<ViaPointEntry> viaInfo;
  Json::Value advisor;
  Json::Value incidents;
  std::vector<std::string> summary;
};
