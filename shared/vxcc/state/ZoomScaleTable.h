#pragma once

#include <array>
#include <cstddef>

// Scale of each zoom level against level 17: entry z is 2^(z - 17). All zero until
// the engine is first initialised, which fills it once.
class ZoomScaleTable {
 public:
  static constexpr std::size_t kLevelCount = 20;

  static void fill();
  // 0 for a level outside the table or before fill.
  static float scale(int level);
};
