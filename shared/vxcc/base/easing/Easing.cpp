/*
 * Maps a fraction t to its eased value with polynomial, sine and exponential curves chosen by
 * kind. For the in-out curves, u = 2t splits the range into two halves, each scaled to half the
 * output.
 */
#include "shared/vxcc/base/easing/Easing.h"

#include <cmath>
#include <numbers>

namespace {

double cube(double v) {
  return v * v * v;
}

double fourth(double v) {
  return v * v * v * v;
}

double fifth(double v) {
  return v * v * v * v * v;
}

}  // namespace

double ease(int kind, double t) {
  const double u = 2.0 * t;
  switch (kind) {
    case kEaseInQuad:
      return t * t;
    case kEaseOutQuad:
      return t * (2.0 - t);
    case kEaseInOutQuad:
      // For t = 0.75, u = 1.5 gives -((0.5)(-1.5) - 1) / 2 = 0.875, the mirror of t = 0.25, which
      // gives 0.125.
      return u < 1.0 ? u * u / 2.0 : -((u - 1.0) * (u - 3.0) - 1.0) / 2.0;
    case kEaseInCubic:
      return cube(t);
    case kEaseOutCubic:
      // cube(t - 1) is negative below t = 1, so t = 0.5 gives -0.125 + 1 = 0.875.
      return cube(t - 1.0) + 1.0;
    case kEaseInOutCubic:
      return u < 1.0 ? cube(u) / 2.0 : (cube(u - 2.0) + 2.0) / 2.0;
    case kEaseInQuart:
      return fourth(t);
    case kEaseOutQuart:
      return 1.0 - fourth(t - 1.0);
    case kEaseInOutQuart:
      return u < 1.0 ? fourth(u) / 2.0 : -(fourth(u - 2.0) - 2.0) / 2.0;
    case kEaseInQuint:
      return fifth(t);
    case kEaseOutQuint:
      return fifth(t - 1.0) + 1.0;
    case kEaseInOutQuint:
      return u < 1.0 ? fifth(u) / 2.0 : (fifth(u - 2.0) + 2.0) / 2.0;
    case kEaseInSine:
      // The cosine leaves a rounding error at the end, which would stop short of 1.
      return t == 1.0 ? 1.0 : 1.0 - std::cos(t * std::numbers::pi / 2.0);
    case kEaseOutSine:
      return std::sin(t * std::numbers::pi / 2.0);
    case kEaseInOutSine:
      return (1.0 - std::cos(std::numbers::pi * t)) / 2.0;
    case kEaseInExpo:
      return t == 1.0 ? 1.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case kEaseOutExpo:
      // t == 1 pins the end, since 1 - 2^-10 ≈ 0.99902 would stop short of 1.
      return t == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t);
    case kEaseInOutExpo:
      // Both ends are pinned, because each half's power stops 2^-11 short of its end: 2^-11 at t =
      // 0 and 1 - 2^-11 at t = 1.
      if (t == 0.0) {
        return 0.0;
      }
      if (t == 1.0) {
        return 1.0;
      }
      return u < 1.0 ? std::pow(2.0, 10.0 * (u - 1.0)) / 2.0
                     : (2.0 - std::pow(2.0, -10.0 * (u - 1.0))) / 2.0;
    // Linear for kEaseLinear and for any kind not listed.
    default:
      return t;
  }
}
