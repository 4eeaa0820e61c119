/*
 * Turns the standard 64-bit engine's raw output into uniform and Gaussian values by hand, so a
 * seed gives the same numbers everywhere.
 */
#include "tools/drivegen/SeededNoise.h"

#include <cmath>
#include <numbers>

double SeededNoise::unit() {
  // Shifting right by 11 leaves 53 bits, and scaling by 2^-53 gives k/2^53, which is at most 1 -
  // 2^-53.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double SeededNoise::gaussian(double sigma) {
  // 1 - u lies in (0, 1]: the logarithm stays finite.
  const double radius = std::sqrt(-2.0 * std::log(1.0 - unit()));
  return sigma * radius * std::cos(2.0 * std::numbers::pi * unit());
}

double SeededNoise::uniform(double halfWidth) {
  return (2.0 * unit() - 1.0) * halfWidth;
}
