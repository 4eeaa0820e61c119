/*
 * Maps a terrain height in metres to the RGBA entry of a colour table. Each entry covers two
 * metres, and any height is clamped into the table.
 */
#include "shared/vxcc/render/terrain/ElevationGradient.h"

#include <cmath>

#include "shared/vxcc/render/MapRenderer.h"

ElevationGradient ElevationGradient::current() {
  return ElevationGradient(MapRenderer::gradient());
}

ElevationGradient::Entry ElevationGradient::entryForHeight(float metres) const {
  const std::size_t count = size();
  // With no entries there is nothing to index, so opaque white is returned.
  if (count == 0) {
    return {255, 255, 255, 255};
  }
  // Clamped as a double first: heights far outside the table must not overflow the index.
  const double index = std::isnan(metres) ? 0.0 : std::trunc(static_cast<double>(metres) * 0.5);
  const double last = static_cast<double>(count - 1);
  // Clamped to the last entry, e.g. 100 m in a 10-entry table gives 50, then slot 9.
  const auto slot = static_cast<std::size_t>(index < 0.0 ? 0.0 : index > last ? last : index);
  const std::vector<uint8_t>& channels = *channels_;
  return {channels[slot * 4], channels[slot * 4 + 1], channels[slot * 4 + 2],
          channels[slot * 4 + 3]};
}
