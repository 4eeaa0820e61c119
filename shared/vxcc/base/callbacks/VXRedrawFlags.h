#pragma once

#include <atomic>

// Raised by every engine state change from any thread; the renderer's frame timer
// clears needsRedraw and asks the host for a frame.
struct VXRedrawFlags {
  // The view or the map content changed: the idle stopwatch starts again.
  static constexpr int kStateChanged = 1;
  // An animation step changed the picture: frames keep coming, the stopwatch runs on.
  static constexpr int kAnimationStep = 2;

  std::atomic<bool> needsRedraw{false};
  std::atomic<int> changeFlags{0};

  // The process-wide flags.
  static VXRedrawFlags& instance();

  // A redraw with a view change.
  void raise() {
    changeFlags.fetch_or(kStateChanged);
    needsRedraw.store(true);
  }
  // A redraw alone: the picture is drawn again, the view did not move.
  void requestRedraw() { needsRedraw.store(true); }
  void raiseAnimationStep() {
    changeFlags.fetch_or(kAnimationStep);
    needsRedraw.store(true);
  }
};
