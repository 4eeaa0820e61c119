#pragma once

#include <cstdint>
#include <vector>

#include "shared/vxcc/positioning/IPoiTracker.h"
#include "shared/vxcc/positioning/tracker/VXPlaceTrackerCallbacks.h"

// The host's place tracker: the places it supplies (speed cameras and the like), their rules,
// and the reports of those ahead. Each writes its API line; all but the two callback setters
// need the matcher and hold its poiLock for the whole tracker call. Without the matcher they
// answer false.

// 1 makes the matcher a tracker when it holds none; 0 drops it. True with the matcher.
bool VX_UsePOITracker(int32_t on);
// Reads a warning rules file for the type into the tracker. False without a tracker, for a
// null path, or when the file cannot be read.
bool VX_AddWarningRulesForPoiType(int32_t type, const char* path);
// The radius (metres) of the area the host is asked about, and the share of it the car may
// leave the area's centre by before the host is asked again.
void VX_SetupPOITracker(int32_t radius, double refreshMargin);
// Work before VX_Initialize; null clears the slot.
void VX_SetUpdatePOIsInRadiusCallback(VXUpdatePOIsInRadiusCallback callback);
void VX_SetSignalPOIsCallback(VXSignalPOIsCallback callback);
// Stores the type's rule in the tracker; true with the matcher even when it holds no tracker.
bool VX_SetRulesForPOIType(int32_t type, const VXPOIRule& rule);
// The places of one type (−1: every type's places are dropped first) the tracker watches.
bool VX_SetTrackedPOIs(int32_t type, const std::vector<VXTrackablePOI>& pois);
// Drops every tracked place and asks the host again at once.
bool VX_ForceRequestUpdatePOIs();
// The indices, in `pois`, of the places on the followed route.
bool VX_SelectPOIsFromTheRoute(const std::vector<VXTrackablePOI>& pois,
                               std::vector<int32_t>& indices);
// The type's rule; false, `rule` untouched, without a tracker or a rule of the type.
bool VX_GetRulesForPOIType(int32_t type, VXPOIRule& rule);
