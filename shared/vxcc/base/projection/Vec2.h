#pragma once

// A planar point: map coordinates as int (tiles, tracks, routes, Mercator
// positions) or local and screen coordinates as float. Point lists are plain
// contiguous arrays of these, passed as a pointer to the first and a count.
template <typename T>
struct vec2 {
  T x{};
  T y{};

  constexpr vec2() = default;
  constexpr vec2(T px, T py) : x(px), y(py) {}

  friend constexpr bool operator==(const vec2&, const vec2&) = default;
};
