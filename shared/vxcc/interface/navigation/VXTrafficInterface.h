#pragma once

#include <cstdint>

#include "shared/vxcc/overlays/places/VXTrafficIncidentInfo.h"

// Traffic-incident markers of the map. Each writes its API line. Markers come only from a
// traffic manager, which no engine creates yet: there is no marker to find and no zoom range
// to apply.

// The incident marker nearest to a screen point (points) within `radius`; with
// `visibleOnly` 1 only markers shown at the current zoom. False, `incident` untouched, when
// none is found.
bool VX_GetTrafficIncidentPOI(double screenX, double screenY, int32_t visibleOnly,
                              VXTrafficIncidentInfo& incident, double radius);
// The same around a Mercator point.
bool VX_GetTrafficIncidentPOIByPos(double mercatorX, double mercatorY, int32_t visibleOnly,
                                   VXTrafficIncidentInfo& incident, double radius);
// Shows incident markers from `minZoom` on when `useGivenZoom` is 1, else from the style's
// zoom; changes nothing without a traffic manager.
void VX_SetTrafficIncidentsZoomThreshold(int32_t useGivenZoom, uint32_t minZoom);
// The live-traffic mode of routing: 0 off, 1 incidents, 2 flow, 3 flow and incidents. Writes
// its API line; routing uses no live traffic while the engine has no traffic manager.
void VX_SetTrafficRouting(int32_t mode);
