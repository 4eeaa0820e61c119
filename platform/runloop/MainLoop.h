#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/runloop/DispatchQueue.h"

namespace platform {

// The main thread's loop. One thread is designated the main thread; it alone runs the
// main queue's tasks, timers and display tickers, and only while it pumps here. The
// application pumps for its whole life; tests and tools pump until what they wait
// for has happened.
class MainLoop {
 public:
  // Designates the calling thread as the main thread. Calling it again on the same
  // thread does nothing; on another thread it throws std::logic_error.
  static void bindToCurrentThread();
  static bool isMainThread();

  // Runs the tasks queued at the time of the call without waiting; returns how many.
  static std::size_t runOnce();
  // Runs tasks as they come for the given time.
  static void runFor(Duration duration);
  // Runs tasks as they come until done() holds or the timeout passes; returns whether
  // done() held. done() is checked after each task and every few milliseconds, so it
  // may watch state that other threads change. Duration::max() waits for ever.
  static bool runUntil(const std::function<bool()>& done, Duration timeout);

  // Called on the posting thread after every task added to the main queue, so that a
  // host waiting in another event loop (a window system's) can wake up and pump.
  static void setWakeHook(std::function<void()> hook);

  // When the earliest task scheduled for the main queue (a timer's tick, a delayed task)
  // falls due; none when none waits. A task already due sits in the queue, not here.
  static std::optional<TimePoint> nextScheduledTask();

  static DispatchQueue& queue();
};

}  // namespace platform
