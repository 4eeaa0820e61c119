#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/vxcc/data/access/TileQueryResult.h"

class MapAccess;

// Refreshes the slot's tree query results for a view box. The trees are queried again
// (from level 1 to each maximum level) over the box doubled about its centre only when
// the view leaves the box the results cover or a level changes. True when the results
// changed, when the slot is past the end of `results`, or when the slot holds a version
// whose trees are not all loaded yet (they are not loaded here).
bool loadSearchTrees(std::vector<TileQueryResult>& results, MapAccess& access, std::size_t slot,
                     const MercatorBox& box, int32_t roadsMaxLevel, int32_t shapesMaxLevel,
                     int32_t placesMaxLevel);
