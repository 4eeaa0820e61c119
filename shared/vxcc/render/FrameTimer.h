#pragma once

#include <chrono>

#include "shared/vxcc/base/PeriodicThread.h"

// Asks the host view for frames at a fixed period while the engine's state changes.
// The renderer starts its thread on construction and stops it on shutdown.
class FrameTimer {
 public:
  // The period until the host sets a frame rate.
  static constexpr std::chrono::milliseconds kStartPeriod{30};

  FrameTimer();
  // Stops and joins the timer thread.
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Starts the timer thread unless it runs; false when no thread could be created.
  bool start();
  // Ends the timer thread and waits for it; a second call does nothing.
  void stop();
  bool isRunning() const { return thread_.isRunning(); }

 private:
  PeriodicThread thread_;
};
