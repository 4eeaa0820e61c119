#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/router/route/GpxTrip.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"

// The input of one route manager command: a route computation with the track it must
// follow and the matcher's view of the traveller at the time of the command.
class SRouteManagerInput : public SRouteSolverInput {
 public:
  SRouteManagerInput() = default;
  SRouteManagerInput(const SRouteManagerInput&) = default;
  SRouteManagerInput& operator=(const SRouteManagerInput&) = default;

  // The base's reset, then the track and the traveller's position, segment and route
  // item are dropped; the unique id is dropped too unless each computation numbers its
  // own (autoUniqueId).
  void reset() override;

  // The imposed track of a computation along a GPX track or a list of GPS points.
  std::vector<GpxTripPoint> trackPoints;
  // Per track point: the cumulative track length in metres.
  std::vector<float> trackValues;
  // The traveller's position given with a reroute, world units.
  int32_t positionX = 0;
  int32_t positionY = 0;
  // The matcher's matched segment at the time of the command.
  SegmentForMatching matchedSegment;
  // The item of the reference route on which the position lies; -1 when not found.
  int32_t referenceItemIndex = -1;
  // The id the computed route will carry.
  int32_t uniqueId = -1;
  // Each new computation takes the previous unique id plus 1 instead of the posted one.
  bool autoUniqueId = false;
};
