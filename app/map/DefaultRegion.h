#pragma once

#include <optional>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinateRegion.h"
#include "app/core/CityKey.h"

// Where the map screen opens for a city: the record's "citycenterlatitude" and
// "citycenterlongitude" (numbers or numeric texts; anything else, or a value that is not
// finite, reads as 0) at its "citymapzoom", 14 when that is missing, not a finite number,
// or 0 or less. No city gives (0, 0) at 14.
TSCoordinateRegion defaultRegion(const std::optional<CityRecord>& city);
