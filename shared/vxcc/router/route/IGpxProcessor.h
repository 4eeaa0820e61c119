#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shared/vxcc/router/route/GpxTrip.h"

class MapAccess;
struct VxRouterInitParameters;

// Matches a track onto the road network, for routes that follow the track.
class IGpxProcessor {
 public:
  virtual ~IGpxProcessor() = default;
  // The points are left as they are; the route mode is one of the router's (0..11).
  // False when the track cannot be matched.
  virtual bool processTrip(const std::vector<GpxTripPoint>& points, int32_t routeMode,
                           GpxTripResult& result) = 0;
};

// Makes the processor of a route manager from its map access and router parameters.
using GpxProcessorFactory = std::function<std::shared_ptr<IGpxProcessor>(
    MapAccess* mapAccess, const VxRouterInitParameters& routerParameters)>;

// Engine start-up installs the one factory of the process; an empty one removes it.
void setGpxProcessorFactory(GpxProcessorFactory factory);
// A new processor from the installed factory; null while none is installed.
std::shared_ptr<IGpxProcessor> makeGpxProcessor(MapAccess* mapAccess,
                                                const VxRouterInitParameters& routerParameters);
