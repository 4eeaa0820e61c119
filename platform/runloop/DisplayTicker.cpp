/*
 * Drives a frame callback from a repeating timer: resuming creates the timer, and pausing cancels
 * it.
 */
#include "platform/runloop/DisplayTicker.h"

namespace platform {

DisplayTicker::DisplayTicker(std::function<void(TimePoint)> onFrame)
    : onFrame_(std::move(onFrame)) {}

// A second resume returns here and leaves the running timer in place.
void DisplayTicker::resume() {
  if (!isPaused()) {
    return;
  }
  timer_ = Timer::repeating(kRefreshInterval, [this](TimePoint frame) { onFrame_(frame); });
}

void DisplayTicker::pause() {
  timer_.cancel();
}

}  // namespace platform
