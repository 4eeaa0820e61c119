#pragma once

#include <vector>

#include "shared/vxcc/tracks/VXTracksPoint.h"

// Removes every drawn track and asks for a frame. Writes its API line; needs an initialised
// engine.
void VX_ClearTracks();
// A route along the points, computed with the route mode and output bits; false while no
// route can be made from points, which is always so until tracks are matched to the roads.
bool VX_CreateRouteFromGpsPoints(const std::vector<VXTracksPoint>& points, int routeMode,
                                 int routeOutputFlags, int render);
