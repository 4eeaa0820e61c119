#pragma once

#include <cstdint>

// A box on the engine's Mercator grid, edges included: minimum x, minimum y, maximum x,
// maximum y.
struct TileBox {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  // Touching edges and corners count as meeting.
  constexpr bool meets(const TileBox& other) const {
    return x0 <= other.x1 && y0 <= other.y1 && x1 >= other.x0 && y1 >= other.y0;
  }
  constexpr bool contains(const TileBox& other) const {
    return x0 <= other.x0 && y0 <= other.y0 && x1 >= other.x1 && y1 >= other.y1;
  }
  friend constexpr bool operator==(const TileBox&, const TileBox&) = default;
};
