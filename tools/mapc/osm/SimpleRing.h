#pragma once

#include <vector>

#include "tools/mapc/osm/OsmShapes.h"

namespace mapc {

// True when no two non-adjacent edges of the closed ring touch or cross (brute force,
// O(n²)), and no edge has zero length.
bool isSimpleRing(const std::vector<ExtractPoint>& ring);

// Twice the signed area; positive for counter-clockwise rings.
std::int64_t doubledSignedArea(const std::vector<ExtractPoint>& ring);

}  // namespace mapc
