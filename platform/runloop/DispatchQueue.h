#pragma once

#include <memory>
#include <string>

#include "platform/runloop/Task.h"

namespace platform {

// Somewhere tasks run: the main queue, a global concurrent queue or a serial queue.
// Queues are always owned through shared handles; a queue stays alive while tasks
// for it are pending.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  explicit DispatchQueue(std::string label);
  virtual ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }

  // Queues the task and returns at once.
  virtual void async(Task task) = 0;

  // Runs the function on this queue and returns when it has finished; an exception
  // it throws is rethrown here. Called from a task of this same queue, the function
  // runs at once in place instead of waiting for itself. Waiting for the main queue
  // from a worker blocks until the main thread pumps its loop.
  virtual void sync(const std::function<void()>& function) = 0;

  // Queues the task once the delay has passed on the monotonic clock, never earlier.
  void after(Duration delay, Task task);

  // Queues the task at the deadline, never earlier.
  void at(TimePoint deadline, Task task);

  // True on a thread that is running a task of this queue right now.
  virtual bool isCurrent() const;

  // True when the tasks of this queue end up running on the main thread.
  virtual bool runsOnMainThread() const = 0;

 protected:
  // Marks the calling thread as running tasks of this queue for its lifetime.
  class CurrentScope {
   public:
    explicit CurrentScope(const DispatchQueue& queue);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    friend class DispatchQueue;
    const DispatchQueue& queue_;
    const CurrentScope* outer_;
  };

  // Runs one task; an escaping exception ends the process.
  static void invoke(const Task& task) noexcept;

  // Queues the function as a task and returns once it has run, rethrowing what it
  // threw. The caller blocks, or pumps the main loop when it is the main thread and
  // the task is bound to run there.
  void asyncAndWait(const std::function<void()>& function);

 private:
  // Innermost scope of the queue whose task this thread runs; scopes nest when a
  // serial queue drains on another queue.
  static thread_local const CurrentScope* currentScope_;

  const std::string label_;
};

}  // namespace platform
