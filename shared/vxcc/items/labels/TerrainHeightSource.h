#pragma once

#include <cstdint>

// The terrain height under a map point, for lifting labels onto the terrain. Label code takes
// a pointer that is null while terrain is not drawn.
class TerrainHeightSource {
 public:
  virtual ~TerrainHeightSource() = default;
  // Metres at the Mercator point; 0 where no elevation data exists.
  virtual float heightAt(int32_t mercatorX, int32_t mercatorY) const = 0;
};
