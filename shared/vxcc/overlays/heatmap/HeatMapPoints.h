#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/overlays/heatmap/SpatialGrid.h"

class MapAccess;
struct MercatorBox;

// The heat map's box in Mercator units: the view box widened by a tenth of its half sizes on
// each side. All zero until the first update, so that the first update always rebuilds.
struct HeatMapBox {
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t maxX = 0;
  int32_t maxY = 0;
};

// True, with the box replaced, when the view box (about its centre) left the box's margins or
// came 20 % of its half sizes inside them; false with the box kept otherwise.
bool heatMapBoxChanged(HeatMapBox& box, const MercatorBox& view, double centerX, double centerY);

// Appends a point of weight 1 for every place of the slot's place tiles (level 18 and above)
// meeting the box whose position lies in the box, ends included, and whose category is one of
// the filter's. Filter entries outside 0-65535 match no category. Tiles neither cached nor
// installed have their downloads queued (again on every call until they arrive) and make the
// answer false; with nothing to match no tile is read.
bool collectHeatPoints(MapAccess& access, std::size_t slot, const HeatMapBox& box,
                       const std::vector<int>& filter, uint8_t components,
                       std::vector<HeatPoint>& points);
