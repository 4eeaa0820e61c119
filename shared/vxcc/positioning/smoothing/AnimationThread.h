#pragma once

#include <atomic>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/smoothing/PhysicalPositionSmoother.h"
#include "shared/vxcc/positioning/smoothing/TouchInertia.h"
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"

class MapRenderer;
struct VXViewState;

// The matcher's animation record: the position smoother that moves the position marker,
// the view smoother's channels, the touch tracker that starts their inertia from gestures,
// the navigation auto-zoom switch, and the thread that steps them every 33 ms. The matcher creates
// it when position smoothing is first switched on and destroys it with itself.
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

  // One tick: the position smoother's and the view smoother's steps, stale touch samples
  // dropped, and the redraw flags raised when the marker moved or a view animation ran.
  void tick();
  // A position the matcher notifies, for the marker (matcher thread).
  void onNewPosition(const GpsPosition& position);
  // Ends the ticking; the record stays usable, with nothing stepping it.
  void stop() { ticker_.stop(); }
  bool ticking() const { return ticker_.isRunning(); }

  PhysicalPositionSmoother positionSmoother;
  ViewSmoother smoother;
  TouchInertia touch;
  std::atomic<bool> autoZoom{false};

 private:
  PeriodicThread ticker_;
};
