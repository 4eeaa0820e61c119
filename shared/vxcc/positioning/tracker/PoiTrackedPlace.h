#pragma once

#include <cstdint>
#include <optional>

#include "shared/vxcc/positioning/IPoiTracker.h"

// The place as the tracker keeps it among the type's places: the type of the list that
// brought it, and a heading brought into [0, 360) (-1, none, stays). Nothing for a place
// whose latitude, longitude or heading is no finite number, which the tracker cannot
// measure.
std::optional<VXTrackablePOI> trackedPlaceOf(const VXTrackablePOI& place, int32_t type);
