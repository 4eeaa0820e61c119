#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "shared/vxcc/fcd/FcdCollector.h"
#include "shared/vxcc/fcd/FcdSeams.h"
#include "shared/vxcc/fcd/VxFcdSamples.h"
#include "shared/vxcc/state/VXInitParameters.h"

// The floating-car-data module: one parameter record and at most one collector, held by a
// shared handle so a sample arriving while the collector is replaced never reaches freed
// memory.

// Takes the record and builds a fresh collector, dropping any earlier one.
void VXFcd_SetParameters(const VXFcdInitParams& parameters);
// Builds the collector when there is none; always 1.
int VXFcd_Initialize();
bool VXFcd_IsInitialized();
// The upload address becomes the server settings' floating-car-data address.
void UpdateFcdUrl();
void VXFcd_SetOnline(int online);
void VXFcd_SetDeviceOrientation(int orientation);
// A trip of the navigation mode (1 car, 2 bicycle, 4 pedestrian) following a route of the
// route mode (-1 without one); tripId, when given, receives the new trip's id.
void VXFcd_StartTrip(int navigationMode, int routeMode, std::string* tripId);
// 1 when a collector exists, else 0.
int VXFcd_StopTrip();
// Samples for the collector: 1 when a collector exists, else 0.
int VXFcd_AddPosition(const VxFcd::Location* location);
int VXFcd_AddBarometerData(const VxFcd::BarometerData* data);
// Shuts the collector down and joins its thread; the collector itself remains.
void VXFcd_Finalize();
// Switching floating-car data off: destroys the collector, which a later
// VXFcd_Initialize builds anew from the kept parameters.
void VXFcd_Destroy();
// The collector, or null; writes no API line.
std::shared_ptr<FcdCollector> VXFcd_Collector();
// The clock, generator and thread wait of every collector built from now on; the
// engine's checks replace the system's with their own.
void VXFcd_UseSeams(FcdSeams seams, std::chrono::milliseconds waitTime);

// The map matcher calls it on every location update: it reads the clock and nothing else.
int fcdMatcherHook();
