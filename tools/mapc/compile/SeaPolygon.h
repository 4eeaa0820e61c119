#pragma once

#include <vector>

#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

// The sea of an extract's box: the coastline (land on its left) joined into chains and cut
// at the box, each part closed along the box on its water side (clockwise, north up), closed
// chains inside the box kept as islands; with islands alone the box is their sea. Rings come
// outer first, in OSM locations, and combine by the even-odd rule. Empty without coastline
// in the box or without a box; `unusable` counts parts whose ends could not be joined.
std::vector<std::vector<OsmLocation>> seaRings(const MapFeatures& features, size_t& unusable);

}  // namespace mapc
