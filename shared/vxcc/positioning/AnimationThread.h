#pragma once

#include <atomic>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/positioning/TouchInertia.h"
#include "shared/vxcc/positioning/ViewSmoother.h"

class MapRenderer;
struct VXViewState;

// The matcher's animation record: the view smoother's channels, the touch tracker that
// starts their inertia from gestures, the navigation auto-zoom switch, and the thread
// that steps them every 33 ms. The matcher creates it when position smoothing is first
// switched on and destroys it with itself.
class AnimationThread {
 public:
  static constexpr int kPeriodMs = 33;

  // The renderer and its live view are borrowed for the record's lifetime; the thread
  // starts at once (8 MiB of stack). The clock defaults to the uptime clock.
  AnimationThread(VXViewState& view, MapRenderer* renderer, ViewSmoother::Clock clock = nullptr);
  // Stops the thread before the smoothers it steps go away.
  ~AnimationThread();
  AnimationThread(const AnimationThread&) = delete;
  AnimationThread& operator=(const AnimationThread&) = delete;

  // One tick: the view smoother's step, stale touch samples dropped, and the redraw
  // flags raised when a view animation ran.
  void tick();
  // Ends the ticking; the record stays usable, with nothing stepping it.
  void stop() { ticker_.stop(); }
  bool ticking() const { return ticker_.isRunning(); }

  ViewSmoother smoother;
  TouchInertia touch;
  std::atomic<bool> autoZoom{false};
  // The view follows the position marker (the matcher's CCP following).
  std::atomic<bool> followPosition{true};

 private:
  PeriodicThread ticker_;
};
