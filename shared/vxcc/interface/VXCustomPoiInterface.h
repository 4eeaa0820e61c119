#pragma once

#include <cstdint>
#include <map>

#include "shared/vxcc/overlays/VXClusterPOIs.h"
#include "shared/vxcc/overlays/VXCustomPOIInfo.h"
#include "shared/vxcc/overlays/VXMapPOIInfo.h"
#include "shared/vxcc/overlays/VXPOIData.h"

// Custom places and the place categories of the current style through the flat
// interface.

// Fills the map with the place categories of the current style, each category once,
// the first code that names it winning; always 1, the map untouched when the engine is
// not initialised.
int VX_GetPOIDataMap(std::map<uint32_t, VXPOIData>& categories);

// The clusters within `radius` points of the screen point (x, y), per cluster layer id, in
// `clusters` (emptied first). 1 when any layer has one; 0 when none does, the engine is not
// initialised, `clusters` is null or the point or radius is not a number.
int VX_GetAllLayersClustersPOIs(double x, double y, std::map<int, VXClusterPOIs>* clusters,
                                double radius);

// Taps on places. Points are screen points, as VX_GPSToScreen answers them.

// The custom place drawn under (x, y) whose picture's centre lies within `radius` points of
// it, copied to `place`. 1 when found; 0 when none is, the engine is not initialised,
// `place` is null or the point or radius is not a number.
int VX_GetCustomPOI(double x, double y, double radius, VXCustomPOIInfo* place);
// The map's own place under (x, y), in `place`. 1 when found; 0 when none is (a POI tile
// still to come is requested, never waited for), the engine is not initialised or `place`
// is null.
int VX_GetPOI(double x, double y, VXMapPOIInfo* place);
