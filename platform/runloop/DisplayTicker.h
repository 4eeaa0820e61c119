#pragma once

#include <functional>

#include "platform/runloop/Task.h"
#include "platform/runloop/Timer.h"

namespace platform {

// Calls its function once per display refresh on the main loop while resumed, with
// the time the frame is due. It starts paused; a render loop resumes it when a frame
// is wanted and pauses it when the view is at rest. Use it on the main thread.
class DisplayTicker {
 public:
  static constexpr Duration kRefreshInterval =
      std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(1'000'000'000 / 60));

  explicit DisplayTicker(std::function<void(TimePoint)> onFrame);

  void resume();
  void pause();
  bool isPaused() const { return !timer_.isActive(); }

 private:
  std::function<void(TimePoint)> onFrame_;
  Timer timer_;
};

}  // namespace platform
