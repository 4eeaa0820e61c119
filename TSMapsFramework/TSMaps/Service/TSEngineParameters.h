#pragma once

#include "TSMapsFramework/TSMaps/Service/TSMapsInitSettings.h"
#include "shared/vxcc/state/VXInitParameters.h"

// The engine's start-up record for the kit's settings: the kit's resource bundle and the
// settings' map style, the caches folder, what suits the device, the map data host and
// the proxy. Logs a warning when the bundle has no advice configuration.
VXInitParameters engineParametersForSettings(const TSMapsInitSettings& settings);

// The name under which the map data service keeps the kit's map version list.
inline constexpr const char* kMapVersionFileName = "version3_public_sdk_iOS_2_5_1.txt";
