#pragma once

#include <string>
#include <vector>

#include "tools/mapc/borders/GshhgBins.h"

namespace mapc {

struct LonLat {
  double longitude = 0.0;  // -180..180
  double latitude = 0.0;

  friend bool operator==(const LonLat&, const LonLat&) = default;
};

using LonLatPolyline = std::vector<LonLat>;

// Level 1 of the border data: national borders (2 are internal borders of large
// countries, 3 maritime ones).
constexpr int kNationalBorderLevel = 1;

// The segments of one level as polylines in degrees, in bin order. A border is cut into
// segments where it crosses a bin edge; segments whose ends meet are joined again, in
// either direction. False, with `error`, when a count or offset of the bins points past
// the arrays or the bin grid does not cover the world.
bool borderPolylines(const GshhgBins& bins, int level, std::vector<LonLatPolyline>& polylines,
                     std::string& error);

}  // namespace mapc
