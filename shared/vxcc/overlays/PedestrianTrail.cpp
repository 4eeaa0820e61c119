/*
 * Keeps the trail's smoothing level and segments behind one mutex; a changed level marks every
 * segment's drawing stale.
 */
#include "shared/vxcc/overlays/PedestrianTrail.h"

void PedestrianTrail::setSmoothing(int level) {
  // Bounded before the lock: -3 and 12 both become 10, while 7 stays 7.
  const int bounded = level < 0 || level > kMaxSmoothing ? kMaxSmoothing : level;
  std::lock_guard guard(mutex_);
  // An unchanged level returns before touching the segments, so their cached drawings survive.
  if (bounded == smoothing_) {
    return;
  }
  smoothing_ = bounded;
  for (TrailSegment& segment : segments) {
    segment.renderCacheDirty = true;
  }
}

void PedestrianTrail::clear(int lock) {
  if (lock == 1) {
    std::lock_guard guard(mutex_);
    segments.clear();
  } else {
    segments.clear();
  }
}

int PedestrianTrail::smoothing() {
  std::lock_guard guard(mutex_);
  return smoothing_;
}

void PedestrianTrail::renderFrame(const VXViewState& /*view*/, bool /*view3D*/,
                                  const vec2<double>* /*position*/) {
  std::lock_guard guard(mutex_);
}
