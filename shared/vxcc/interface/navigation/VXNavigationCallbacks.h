#pragma once

#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"

// The setters of the callbacks through which navigation reports. Each writes its API line and
// stores the function (null clears the slot); none needs the engine, so a callback set before
// VX_Initialize is called once positions flow.

void VX_SetDestinationReachedCallback(VXDestinationReachedCallback callback);
void VX_SetFreedriveStateUpdated(VXFreedriveStateCallback callback);
void VX_SetRouteStateUpdated(VXRouteStateCallback callback);
void VX_SetViaPointReachedCallback(VXViaPointCallback callback);
// The radius (metres, never below 10) of a via point's area is stored with the matcher's route
// follower, while the matcher is up.
void VX_SetViaPointAreaEnteredCallback(VXViaPointCallback callback, int radius);
void VX_SetViaPointAreaExitedCallback(VXViaPointCallback callback, int radius);
void VX_SetSpeedExceededCallback(VXSpeedExceededCallback callback);
