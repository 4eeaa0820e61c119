#pragma once

#include <optional>

#include "shared/vxcc/data/formats/TileBox.h"

// The Mercator rectangle (2^25 world) of the tiles within `radiusMetres` of a position in
// degrees. The latitude band is clamped to ±89.999°, and the longitude band is measured at
// the clamped latitude and kept inside the world, so a pole or a longitude past 180° still
// gives a bounded rectangle. None for a position or radius that is not finite.
std::optional<TileBox> navigationRect(double longitude, double latitude, double radiusMetres);
