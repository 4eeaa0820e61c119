#pragma once

#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/state/VXInitParameters.h"

// Floating-car data through the flat interface; none of these needs the engine.
void VX_SetFcdParameters(const VXFcdInitParams& parameters);
void FCD_SetOnline(int online);
// Shuts the collector down and joins its thread.
void FCD_Finalize();
// The upload address is rebuilt from the server settings.
void FCD_UpdateUrl();
// 1 builds the collector when there is none (it then takes the HTTP manager's online
// flag) and answers whether it exists; any other value destroys it and answers 1.
int VX_EnableFcd(int enable);
// The orientation every later trip description reports.
void VX_SetDeviceOrientation(int orientation);
// The function told of each trip the collector starts; null removes it.
void VX_SetFcdTripStartedCallback(VXFcdTripStartedCallback callback);
