#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace platform {

// One unit of work for an OperationQueue. Subclasses put the work in main() and may
// look at isCancelled() while they run to stop early.
class Operation {
 public:
  Operation() = default;
  virtual ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // An operation cancelled before it starts never runs main(); one already running is
  // only told through isCancelled().
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }
  bool isFinished() const { return finished_.load(); }

  // Runs on the queue's worker once the operation is finished, whether main() ran or
  // the operation was cancelled before it started. Set it before adding the operation.
  void setCompletion(std::function<void()> completion);

 protected:
  virtual void main() = 0;

 private:
  friend class OperationQueue;

  // Runs main() unless cancelled, then finishes and calls the completion.
  void start() noexcept;

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  std::function<void()> completion_;
};

// An operation whose work is a function.
class FunctionOperation final : public Operation {
 public:
  explicit FunctionOperation(std::function<void()> work) : work_(std::move(work)) {}

 protected:
  void main() override { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace platform
