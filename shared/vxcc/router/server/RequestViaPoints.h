#pragma once

#include <cstdint>

#include "shared/vxcc/router/server/RequestQuery.h"
#include "shared/vxcc/router/server/SRouteServerInput.h"

// A request holds at most this many via points.
inline constexpr int32_t kMaxRequestViaPoints = 100;

// Reads "viaType" ("exact", "magnetic", "best", "TSP"; absent "exact") into the input and
// appends the via points of the keys "v<n>" (latitude,longitude) and "vM<n>" (Mercator
// x,y), ordered by their number n; of "v<n>" and "vM<n>" the Mercator one counts, and a
// point at Mercator (0, 0) adds nothing. Longitudes above 180 are taken 360 lower.
// 600; 611 for an unknown via type, a malformed value or more than kMaxRequestViaPoints
// points; 681 for a point out of range. On a failure no via point is appended.
int32_t readViaPoints(const RequestParameters& parameters, SRouteServerInput& input);
