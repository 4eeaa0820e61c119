#pragma once

#include "shared/vxcc/fcd/FcdCollector.h"
#include "shared/vxcc/state/VXInitParameters.h"

// The floating-car-data module: one parameter record and at most one collector.

// Takes the record and builds a fresh collector, dropping any earlier one.
void VXFcd_SetParameters(const VXFcdInitParams& parameters);
// Builds the collector when there is none; always 1.
int VXFcd_Initialize();
bool VXFcd_IsInitialized();
// The upload address becomes the server settings' floating-car-data address.
void UpdateFcdUrl();
void VXFcd_SetOnline(int online);
void VXFcd_SetDeviceOrientation(int orientation);
// Shuts the collector down and joins its thread; the collector itself remains.
void VXFcd_Finalize();
// Switching floating-car data off: destroys the collector, which a later
// VXFcd_Initialize builds anew from the kept parameters.
void VXFcd_Destroy();
// The collector, or null; for the engine's own checks.
FcdCollector* VXFcd_Collector();
