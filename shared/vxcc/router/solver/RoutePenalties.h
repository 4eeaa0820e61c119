#pragma once

#include "shared/vxcc/router/route/SRouteSolverInput.h"

class MapAccess;

// Turns every route reference of the input into segment factors, in their order: the
// elements from the reference's first element on, up to its distance, make their directional
// segments (one-way references) or both directions (the others) dearer by the reference's
// factor, and the covered part of the route's Mercator points becomes a penalty polyline.
// Each reference then keeps only its first segment and drops its route. A factor that is no
// number or below 0 says nothing about a road and is skipped. With map access, a polyline
// starting on the imposed start segment begins at the start point's projection.
void applyRoutePenalties(SRouteSolverInput& input, MapAccess* mapAccess);
