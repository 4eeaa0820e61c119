#pragma once

#include <cstdint>

// One directional segment of a route.
struct RouteElement {
  // (segment index << 1) | direction bit, within the tile; the low 13 bits are used.
  int32_t segDir = 0;
  int32_t nameTextId = 0;
  int32_t refTextId = 0;
  int32_t tileId = 0;
  // Route length in metres at the element's end, truncated.
  int32_t distance = 0;
  // Index of the element's last value in the route's Mercator list when it collects one,
  // else of its last geographic point when it collects those, else 0.
  int32_t pointIndex = 0;

  // (tile id << 13) | directional segment, over 31 bits.
  int32_t globalSegmentId() const {
    return static_cast<int32_t>(((static_cast<uint32_t>(tileId) << 13) & 0x7FFFFFFFu) |
                                (static_cast<uint32_t>(segDir) & 0x1FFFu));
  }
};
