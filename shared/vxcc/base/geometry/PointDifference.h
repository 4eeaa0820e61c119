#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "shared/vxcc/base/projection/Vec2.h"

// b − a as float. Integer points subtract in 64 bits first, so any two int32
// coordinates give the float of their exact difference without signed overflow.
template <typename T>
inline float coordinateDifference(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<float>(static_cast<std::int64_t>(b) - static_cast<std::int64_t>(a));
  } else {
    return b - a;
  }
}

template <typename T>
inline vec2<float> pointDifference(const vec2<T>& from, const vec2<T>& to) {
  return {coordinateDifference(from.x, to.x), coordinateDifference(from.y, to.y)};
}

// Repeated-point test of the builders: exact for integer points, within 1e-6 on both
// axes for float points.
template <typename T>
inline bool pointsCoincide(const vec2<T>& a, const vec2<T>& b) {
  if constexpr (std::is_integral_v<T>) {
    return a == b;
  } else {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
  }
}

inline float vectorLength(const vec2<float>& v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

inline float cross(const vec2<float>& a, const vec2<float>& b) {
  return a.x * b.y - a.y * b.x;
}

inline vec2<float> toFloatPoint(const vec2<float>& p) {
  return p;
}
inline vec2<float> toFloatPoint(const vec2<int>& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}
