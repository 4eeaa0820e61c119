#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/Vec2.h"

struct VXViewState;

// One stretch of the recorded trail; its drawing is rebuilt when marked dirty.
struct TrailSegment {
  std::vector<std::array<int32_t, 2>> points;
  bool renderCacheDirty = true;
};

// The positions the user has passed, drawn as a line, dots or a smoothed polyline.
class PedestrianTrail {
 public:
  static constexpr int kMaxSmoothing = 10;

  // Corner-cutting passes, 0..10: above 10 or negative becomes 10. A change marks every
  // segment's drawing for rebuild under the mutex.
  void setSmoothing(int level);
  // Drops every segment; `lock` 1 takes the mutex, 0 means the caller holds it.
  void clear(int lock);

  int smoothing();
  // GL thread, once per frame of the overlay pass, with the position to log or none. Logging
  // and drawing come with the trail's settings; until then the frame only passes by.
  void renderFrame(const VXViewState& view, bool view3D, const vec2<double>* position);
  std::mutex& mutex() { return mutex_; }
  // Under mutex().
  std::vector<TrailSegment> segments;

 private:
  std::mutex mutex_;
  int smoothing_ = 0;  // under mutex_
};
