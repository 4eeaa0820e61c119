#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "shared/vxcc/base/threads/PeriodicThread.h"

struct VXRedrawFlags;

// Asks the host view for frames at a fixed period while the engine's state changes, and
// tells it when the map has been still long enough to stop its display link: the
// request-render callback gets 1 while view changes keep coming and 0 once 3 s passed
// without one. The renderer starts its thread on construction and stops it on shutdown.
class FrameTimer {
 public:
  // The period until the host sets a frame rate.
  static constexpr std::chrono::milliseconds kStartPeriod{30};
  // A timer never waits less: a zero wait would spin the thread.
  static constexpr std::chrono::milliseconds kShortestPeriod{1};
  // Without a view change for this long the timer reports the map idle.
  static constexpr int64_t kIdleAfterMicroseconds = 3'000'000;
  // Microseconds of a steady clock; tests put their own in.
  using Clock = std::function<int64_t()>;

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

  // False for a rate of 0 or less (or NaN), the period kept; otherwise the period becomes
  // trunc(1000 / fps) ms, at least kShortestPeriod.
  bool setFrameRate(float framesPerSecond);
  std::chrono::milliseconds period() { return thread_.period(); }

  // Raised by the render call while a frame is drawn; ticks then keep their request.
  void setFrameInProgress(bool inProgress) {
    frameInProgress_.store(inProgress, std::memory_order_relaxed);
  }
  bool frameInProgress() const { return frameInProgress_.load(std::memory_order_relaxed); }

  // The stopwatch starts again: the view is live for another 3 s.
  void restart();
  // One step of the timer thread: with a redraw requested and no frame in progress, the
  // request is taken and the host asked for a frame with 1 (live) or 0 (idle).
  void tick();
  bool idle();

  void setClock(Clock clock);
  // The redraw pair the ticks read; the process-wide one unless a test gives its own.
  void setRedrawFlags(VXRedrawFlags& flags) { redraw_ = &flags; }

 private:
  int64_t now();

  VXRedrawFlags* redraw_;
  std::atomic<bool> frameInProgress_{false};
  std::mutex stopwatchLock_;
  Clock clock_;             // under stopwatchLock_
  int64_t start_ = 0;       // under stopwatchLock_
  int64_t current_ = 0;     // under stopwatchLock_
  int64_t elapsed_ = 0;     // under stopwatchLock_
  bool idle_ = false;       // under stopwatchLock_
  PeriodicThread thread_;
};
