/*
 * Requests frames from the host on a periodic thread. Each tick consumes the redraw flags and
 * invokes the request-render callback with 1 while the view keeps changing, or with 0 once the
 * stopwatch passes the idle limit. A state-change flag, restart or setClock resets the stopwatch,
 * and since these can come from other threads, the stopwatch fields are guarded by stopwatchLock_.
 * The frame-in-progress flag is a separate atomic set by the render call. The thread starts at
 * kStartPeriod until setFrameRate changes it.
 */
#include "shared/vxcc/render/frame/FrameTimer.h"

#include <cmath>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"

namespace {

int64_t steadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// thread_ is declared last, so redraw_, clock_ and the lock are built before its tick lambda
// exists.
FrameTimer::FrameTimer()
    : redraw_(&VXRedrawFlags::instance()),
      clock_(steadyMicroseconds),
      thread_("frameTimer", kStartPeriod, [this] { tick(); }) {
  start_ = current_ = now();
}

FrameTimer::~FrameTimer() {
  // Stops the thread first, so no tick runs while the timer is being torn down.
  stop();
}

bool FrameTimer::start() {
  return thread_.start();
}

void FrameTimer::stop() {
  thread_.stop();
}

bool FrameTimer::setFrameRate(float framesPerSecond) {
  // The negated comparison also rejects NaN.
  if (!(framesPerSecond > 0.0f)) {
    return false;
  }
  // At 60 fps, trunc(16.67) gives 16 ms. At 2000 fps the result is 0, which is raised to 1 ms.
  // Rates of about 1e-6 fps or less are capped at 1e9 ms.
  const float milliseconds = std::trunc(1000.0f / framesPerSecond);
  // Rates above what a wait can express get the shortest wait.
  const auto period = milliseconds < static_cast<float>(kShortestPeriod.count())
                          ? kShortestPeriod
                          : std::chrono::milliseconds(milliseconds >= 1e9f
                                                          ? 1'000'000'000
                                                          : static_cast<int64_t>(milliseconds));
  thread_.setPeriod(period);
  return true;
}

int64_t FrameTimer::now() {
  return clock_();
}

void FrameTimer::setClock(Clock clock) {
  std::lock_guard guard(stopwatchLock_);
  clock_ = std::move(clock);
  // The stopwatch restarts on the new clock, so start_ and later readings never come from two
  // different clocks.
  start_ = current_ = now();
  elapsed_ = 0;
}

void FrameTimer::restart() {
  std::lock_guard guard(stopwatchLock_);
  elapsed_ = 0;
  start_ = current_ = now();
  idle_ = false;
}

bool FrameTimer::idle() {
  std::lock_guard guard(stopwatchLock_);
  return idle_;
}

void FrameTimer::tick() {
  // With nothing requested, or while a frame is still drawing, the flags are left set for a later
  // tick.
  if (!redraw_->needsRedraw.load() || frameInProgress()) {
    return;
  }
  bool idleNow = false;
  {
    std::lock_guard guard(stopwatchLock_);
    const int64_t time = now();
    // A state change restarts the stopwatch and makes the map live again. Otherwise elapsed_
    // grows, and once past 3 s idle_ stays true until the next change or restart.
    if ((redraw_->changeFlags.load() & VXRedrawFlags::kStateChanged) != 0) {
      elapsed_ = 0;
      start_ = current_ = time;
      idle_ = false;
    } else {
      current_ = time;
      elapsed_ = time - start_;
      if (elapsed_ > kIdleAfterMicroseconds) {
        idle_ = true;
      }
    }
    idleNow = idle_;
  }
  // The flags are cleared and the callback invoked after the lock is released.
  redraw_->needsRedraw.store(false);
  redraw_->changeFlags.store(0);
  VXCallbackRegistry::instance().invoke<VXRequestRenderCallback>(kRequestRenderSlot,
                                                                 idleNow ? 0 : 1);
}
