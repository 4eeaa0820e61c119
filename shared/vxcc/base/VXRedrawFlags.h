#pragma once

#include <atomic>

// Raised by every engine state change from any thread; the renderer's frame timer
// clears needsRedraw and asks the host for a frame.
struct VXRedrawFlags {
  static constexpr int kStateChanged = 1;

  std::atomic<bool> needsRedraw{false};
  std::atomic<int> changeFlags{0};

  // The process-wide flags.
  static VXRedrawFlags& instance();

  void raise() {
    changeFlags.fetch_or(kStateChanged);
    needsRedraw.store(true);
  }
};
