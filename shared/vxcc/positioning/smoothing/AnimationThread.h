#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/smoothing/AutoZoom.h"
#include "shared/vxcc/positioning/smoothing/PhysicalPositionSmoother.h"
#include "shared/vxcc/positioning/smoothing/TouchInertia.h"
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"
#include "shared/vxcc/render/camera/VXZoomLevelsForSpeed.h"

class MapRenderer;
struct VXViewState;

// The matcher's animation record: the position smoother that moves the position marker,
// the view smoother's channels, the touch tracker that starts their inertia from gestures,
// the navigation auto-zoom switch, and the thread that steps them every 33 ms. The matcher creates
// it when position smoothing is first switched on and destroys it with itself.
class AnimationThread {
 public:
  static constexpr int kPeriodMs = 33;
  // The bounds of the auto-zoom table's zoom levels.
  static constexpr int32_t minAutoZoom = 5;
  static constexpr int32_t maxAutoZoom = 18;
  // The auto-zoom's easing: quintic in.
  static constexpr int kAutoZoomEasing = 10;
  // Smaller differences to the zoom shown start no auto-zoom.
  static constexpr float kAutoZoomTolerance = 0.3f;

  // The renderer and its live view are borrowed for the record's lifetime; the thread
  // starts at once (8 MiB of stack). The clock defaults to the uptime clock. The matcher,
  // when there is one, tells the 3D auto-zoom the road ahead.
  AnimationThread(VXViewState& view, MapRenderer* renderer, ViewSmoother::Clock clock = nullptr,
                  AutoZoomRoadSource* matcher = nullptr);
  // Stops the thread before the smoothers it steps go away.
  ~AnimationThread();
  AnimationThread(const AnimationThread&) = delete;
  AnimationThread& operator=(const AnimationThread&) = delete;

  // One tick: the position smoother's and the view smoother's steps, stale touch samples
  // dropped, and the redraw flags raised when the marker moved or a view animation ran.
  void tick();
  // A position the matcher notifies (matcher thread): while the view follows the marker and
  // the auto-zoom is on, the zoom moves towards the one for its speed (flat view: the speed
  // bands; 3D: the road ahead), unless a zoom animation runs; then the marker takes it.
  void onNewPosition(const GpsPosition& position);
  // Replaces the speed bands of the auto-zoom (see speedZoomTable); false, keeping the old
  // ones, when no band is usable.
  bool setZoomLevelsForSpeed(const std::vector<VXZoomLevelsForSpeed>& levels);
  std::vector<VXZoomLevelsForSpeed> zoomLevelsForSpeed();
  // Ends the ticking; the record stays usable, with nothing stepping it.
  void stop() { ticker_.stop(); }
  bool ticking() const { return ticker_.isRunning(); }

  PhysicalPositionSmoother positionSmoother;
  ViewSmoother smoother;
  TouchInertia touch;
  std::atomic<bool> autoZoom{false};
  // The zoom channel was animating when the auto-zoom last looked.
  std::atomic<bool> autoZoomAnimating{false};
  AutoZoomRoadSource* const matcher;

 private:
  void autoZoomTo(const GpsPosition& position);

  MapRenderer* renderer_;
  // Replaced on the kit's thread while the matcher thread reads it.
  std::mutex zoomTableMutex_;
  std::vector<VXZoomLevelsForSpeed> zoomLevelsForSpeed_;
  PeriodicThread ticker_;
};
