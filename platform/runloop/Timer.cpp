/*
 * Timers run on the main queue through a State shared between the handle and weak pending ticks.
 * arm() schedules one tick at the deadline; fire() takes the action under the lock, runs it
 * unlocked with its grid point, then a repeating timer advances the deadline and arms again.
 * cancel() drops the action, so ticks still pending find nothing and end.
 */
#include "platform/runloop/Timer.h"

#include <mutex>
#include <stdexcept>

#include "platform/runloop/Dispatch.h"

namespace platform {

class Timer::State : public std::enable_shared_from_this<State> {
 public:
  using Action = std::function<void(TimePoint)>;

  // The first deadline is one interval or delay from now; a negative delay makes it due at once.
  State(Duration interval, bool repeats, Action action)
      : interval_(interval),
        repeats_(repeats),
        deadline_(deadlineAfter(interval)),
        action_(std::make_shared<Action>(std::move(action))) {}

  void arm() {
    TimePoint deadline;
    {
      std::lock_guard lock(mutex_);
      deadline = deadline_;
    }
    // The pending tick holds the timer weakly: a dropped timer leaves nothing behind
    // but an empty tick.
    mainQueue().at(deadline, [weak = weak_from_this()] {
      if (auto state = weak.lock()) {
        state->fire();
      }
    });
  }

  void cancel() {
    // The action is released outside the lock; its captures may own anything.
    std::shared_ptr<Action> released;
    std::lock_guard lock(mutex_);
    released.swap(action_);
  }

  bool isActive() {
    std::lock_guard lock(mutex_);
    return action_ != nullptr;
  }

 private:
  void fire() {
    std::shared_ptr<Action> action;
    TimePoint due;
    {
      std::lock_guard lock(mutex_);
      if (!action_) {
        return;
      }
      // A one-shot timer moves its action out, so isActive turns false as it fires and a later
      // tick does nothing.
      action = repeats_ ? action_ : std::move(action_);
      due = deadline_;
    }
    (*action)(due);
    if (!repeats_) {
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // A cancel during the action stops the re-arm.
      if (!action_) {
        return;
      }
      const TimePoint now = Clock::now();
      deadline_ += interval_;
      if (deadline_ <= now) {
        // Interval 10 ms, deadline 100, action done at 135: deadline 110 is past, (135 − 110) / 10
        // = 2, plus 1 gives 30 more, so the next tick comes at 140 and those at 120 and 130 are
        // skipped.
        deadline_ += ((now - deadline_) / interval_ + 1) * interval_;
      }
    }
    arm();
  }

  const Duration interval_;
  const bool repeats_;
  std::mutex mutex_;
  TimePoint deadline_;
  std::shared_ptr<Action> action_;
};

Timer::Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

Timer::~Timer() {
  cancel();
}

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    // The replaced timer is cancelled, so its action never fires once the handle is overwritten.
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

Timer Timer::once(Duration delay, std::function<void()> action) {
  auto state =
      std::make_shared<State>(delay, false, [action = std::move(action)](TimePoint) { action(); });
  state->arm();
  return Timer(std::move(state));
}

Timer Timer::repeating(Duration interval, std::function<void()> action) {
  return repeating(interval, [action = std::move(action)](TimePoint) { action(); });
}

Timer Timer::repeating(Duration interval, std::function<void(TimePoint)> action) {
  // The catch-up step in fire() divides by the interval.
  if (interval <= Duration::zero()) {
    throw std::invalid_argument("a repeating timer needs a positive interval");
  }
  auto state = std::make_shared<State>(interval, true, std::move(action));
  state->arm();
  return Timer(std::move(state));
}

void Timer::cancel() {
  if (state_) {
    state_->cancel();
  }
}

bool Timer::isActive() const {
  return state_ && state_->isActive();
}

}  // namespace platform
