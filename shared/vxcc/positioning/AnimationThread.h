#pragma once

#include <atomic>

#include "shared/vxcc/positioning/TouchInertia.h"
#include "shared/vxcc/positioning/ViewSmoother.h"

struct VXViewState;

// The matcher's animation record: the view smoother's channels, the touch tracker that
// starts their inertia from gestures, and the navigation auto-zoom switch. The matcher
// creates it when position smoothing is first switched on.
struct AnimationThread {
  explicit AnimationThread(VXViewState& view) : touch(smoother, view) {}
  AnimationThread(const AnimationThread&) = delete;
  AnimationThread& operator=(const AnimationThread&) = delete;

  ViewSmoother smoother;
  TouchInertia touch;
  std::atomic<bool> autoZoom{false};
  // The view follows the position marker (the matcher's CCP following).
  std::atomic<bool> followPosition{true};
};
