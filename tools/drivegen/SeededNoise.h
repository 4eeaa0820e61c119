#pragma once

#include <cstdint>
#include <random>

// Reproducible noise: the same seed gives the same numbers on every machine (the engine's
// output is fixed by the standard; the standard's distributions are not, so they are not
// used).
class SeededNoise {
 public:
  explicit SeededNoise(uint64_t seed) : engine_(seed) {}

  // Normally distributed with mean 0 and the given σ (Box-Muller).
  double gaussian(double sigma);
  // Uniform in [-halfWidth, halfWidth).
  double uniform(double halfWidth);

 private:
  // Uniform in [0, 1) from the engine's top 53 bits.
  double unit();

  std::mt19937_64 engine_;
};
