/*
 * Runs an operation: main() unless cancelled, then finished is set and the completion is called.
 */
#include "platform/runloop/Operation.h"

namespace platform {

Operation::~Operation() = default;

void Operation::setCompletion(std::function<void()> completion) {
  std::lock_guard lock(mutex_);
  completion_ = std::move(completion);
}

void Operation::start() noexcept {
  if (!isCancelled()) {
    main();
  }
  finished_.store(true);
  std::function<void()> completion;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock, so the completion runs unlocked and at most once.
    completion.swap(completion_);
  }
  if (completion) {
    completion();
  }
}

}  // namespace platform
