#pragma once

#include <cstdint>
#include <map>

#include "shared/vxcc/overlays/VXPOIData.h"

// Custom places and the place categories of the current style through the flat
// interface.

// Fills the map with the place categories of the current style, each category once,
// the first code that names it winning; always 1, the map untouched when the engine is
// not initialised.
int VX_GetPOIDataMap(std::map<uint32_t, VXPOIData>& categories);
