#pragma once

#include <cstdint>

#include "shared/vxcc/items/labels/TerrainHeightSource.h"

class ElevationManager;

// The terrain heights labels, places and the frame's clearance stand on: the elevation tiles
// of the current map version, level 1, a missing tile asked for and read as 0 meanwhile.
class ElevationHeightSource : public TerrainHeightSource {
 public:
  explicit ElevationHeightSource(ElevationManager& elevations) : elevations_(elevations) {}

  float heightAt(int32_t mercatorX, int32_t mercatorY) const override;

 private:
  ElevationManager& elevations_;
};
