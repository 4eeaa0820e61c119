/*
 * Reads the GPS accuracy level under the filter's mutex; a lost position drops the accuracy
 * samples, sets the level to poor and tells the accuracy-changed callback, all under that mutex.
 */
#include "shared/vxcc/positioning/GpsFixFilter.h"

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"

namespace {

constexpr int32_t kPoorAccuracy = 1;

}  // namespace

int32_t GpsFixFilter::getAccuracyLevel() {
  std::lock_guard lock(mutex_);
  return accuracyLevel;
}

void GpsFixFilter::reportLocationUnknown() {
  std::lock_guard lock(mutex_);
  accuracySamples.clear();
  accuracyLevel = kPoorAccuracy;
  VXCallbackRegistry::instance().invoke<VXGpsAccuracyChangedCallback>(kGpsAccuracyChangedSlot,
                                                                      kPoorAccuracy);
}
