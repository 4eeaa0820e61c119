/*
 * Builds the terrain gradient text by sampling a piecewise-linear ramp between the height stops
 * every 2 m from 0 m. Each sample is written as rounded red, green and blue values and an alpha of
 * 255, one integer per line.
 */
#include "tools/styleart/TerrainGradient.h"

#include <cmath>
#include <cstddef>

namespace {

struct Stop {
  double metres;
  double red;
  double green;
  double blue;
};

constexpr Stop kStops[] = {
    {40, 255, 255, 255},   {300, 236, 230, 214},  {700, 214, 203, 183},
    {1500, 196, 188, 176}, {2998, 250, 250, 250},
};

void appendChannel(std::string& text, double value) {
  text += std::to_string(static_cast<int>(std::lround(value)));
  text += '\n';
}

}  // namespace

std::string terrainGradientText() {
  std::string text;
  for (int entry = 0; entry < kTerrainGradientEntries; ++entry) {
    const double metres = entry * kTerrainGradientMetresPerEntry;
    Stop colour = kStops[0];
    // Each stop passed overwrites colour with the next segment's value, capped at that segment's
    // end. At 200 m: t = 160 / 260 ≈ 0.615 and red = 255 − 19 × 0.615 ≈ 243. Up to 40 m the loop
    // never runs and white holds.
    for (std::size_t s = 1; s < std::size(kStops) && metres > kStops[s - 1].metres; ++s) {
      const Stop& low = kStops[s - 1];
      const Stop& high = kStops[s];
      const double t = std::fmin(1.0, (metres - low.metres) / (high.metres - low.metres));
      colour = {metres, low.red + (high.red - low.red) * t,
                low.green + (high.green - low.green) * t, low.blue + (high.blue - low.blue) * t};
    }
    appendChannel(text, colour.red);
    appendChannel(text, colour.green);
    appendChannel(text, colour.blue);
    appendChannel(text, 255);
  }
  return text;
}
