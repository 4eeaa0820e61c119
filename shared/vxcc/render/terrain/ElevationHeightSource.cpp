#include "shared/vxcc/render/terrain/ElevationHeightSource.h"

#include "shared/vxcc/data/elevation/ElevationManager.h"

float ElevationHeightSource::heightAt(int32_t mercatorX, int32_t mercatorY) const {
  // A tile not yet on the device is asked for; the terrain stands at 0 until it arrives.
  return elevations_.getElevation(mercatorX, mercatorY, ElevationManager::kQueryLevel,
                                  ElevationManager::kAllComponents, true);
}
