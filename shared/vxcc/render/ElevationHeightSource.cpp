/*
 * Answers height queries by asking the elevation manager at level 1 for all components, with
 * downloading of missing data requested.
 */
#include "shared/vxcc/render/ElevationHeightSource.h"

#include "shared/vxcc/data/ElevationManager.h"

namespace {

constexpr int kLevel = 1;
constexpr int kAllComponents = 255;
constexpr int kDownloadMissing = 1;

}  // namespace

float ElevationHeightSource::heightAt(int32_t mercatorX, int32_t mercatorY) const {
  return elevations_.getElevation(mercatorX, mercatorY, kLevel, kAllComponents, kDownloadMissing);
}
