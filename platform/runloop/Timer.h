#pragma once

#include <functional>
#include <memory>

#include "platform/runloop/Task.h"

namespace platform {

// A timer on the main loop: its action runs on the main thread while it pumps. The
// timer stops when cancelled or destroyed. A repeating timer keeps its rhythm: a
// late tick is not made up for by extra ones, the next tick comes at the next step
// of the grid that started when the timer was made.
class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  [[nodiscard]] static Timer once(Duration delay, std::function<void()> action);
  // Throws std::invalid_argument for an interval that is not positive.
  [[nodiscard]] static Timer repeating(Duration interval, std::function<void()> action);
  // The same, handing each tick the point of the grid it stands for; these grow by at
  // least one interval per tick even when the loop runs late.
  [[nodiscard]] static Timer repeating(Duration interval, std::function<void(TimePoint)> action);

  // After cancel() returns on the main thread the action does not run again; from
  // another thread, a call already running on the main thread may still finish.
  void cancel();
  // True until the timer is cancelled or, for a one-shot timer, has fired.
  bool isActive() const;

 private:
  class State;
  explicit Timer(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace platform
