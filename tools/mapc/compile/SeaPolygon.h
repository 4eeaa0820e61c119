#pragma once

#include <vector>

#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

// The sea of an extract: the coastline (land on its left) joined into chains, the open
// chains closed along the extract's box on their water side (the right), closed chains
// kept as islands. Rings come outer first, in OSM locations. Empty without coastline or
// without a box; `unusable` counts chains whose ends could not be joined.
std::vector<std::vector<OsmLocation>> seaRings(const MapFeatures& features, size_t& unusable);

}  // namespace mapc
