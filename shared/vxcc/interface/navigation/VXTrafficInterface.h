#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/data/access/VXInrixTrafficInfo.h"
#include "shared/vxcc/data/formats/TileBox.h"
#include "shared/vxcc/overlays/places/VXTrafficIncidentInfo.h"

// Live traffic through the flat interface. Every function but the dump and import pair writes
// its API line. The engine's traffic manager is made by the first non-zero mode of
// VX_RenderTraffic or VX_SetTrafficRouting; functions that need it do nothing before.

// Traffic on the map: 0 off, 1 incidents, 2 flow, 3 flow and incidents, 4 an outside
// provider's flow (VX_SetInrixTrafficInfo). Other values reach the manager only.
void VX_RenderTraffic(int32_t mode);
// Live traffic in routing: 0 off, 1 incidents, 2 flow, 3 flow and incidents, 4 an outside
// provider's flow. Modes 2 and 3 make the map matcher ask for traffic around the traveller.
void VX_SetTrafficRouting(int32_t mode);
// An outside provider's records over a Mercator box, kept while the manager serves an outside
// provider.
void VX_SetInrixTrafficInfo(const std::vector<VXInrixTrafficInfo>& info, const TileBox& area);
// The custom traffic file on (1) or off (0), and its refresh interval.
void VX_UseCustomTraffic(int32_t on);
void VX_SetRefreshRateForCustomTraffic(int32_t seconds);

// The incident marker nearest to a screen point (points) within `radius`; with
// `visibleOnly` 1 only markers shown at the current zoom, and while a route is followed only
// incidents on it. False, `incident` untouched, when none is found.
bool VX_GetTrafficIncidentPOI(double screenX, double screenY, int32_t visibleOnly,
                              VXTrafficIncidentInfo& incident, double radius);
// The same around a Mercator point, whether or not a route is followed.
bool VX_GetTrafficIncidentPOIByPos(double mercatorX, double mercatorY, int32_t visibleOnly,
                                   VXTrafficIncidentInfo& incident, double radius);
// Clusters incident markers on the map.
void VX_SetTrafficIncidentsClustering(bool clustering);
// Incidents from `minZoom` on when `useGivenZoom` is 1 (switching the incident layer on),
// otherwise from the style's zoom (the layer keeps its state). Needs a traffic manager.
void VX_SetTrafficIncidentsZoomThreshold(int32_t useGivenZoom, uint32_t minZoom);

// Writes the whole traffic state as text to `path`; reads such a file back in place of the
// state, which then stays frozen. Both do nothing without a traffic manager or path.
void VX_DumpTrafficInfo(const char* path);
void VX_ImportTrafficInfo(const char* path);
