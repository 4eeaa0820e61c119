/*
 * Gives every queue delayed scheduling, a record of which queues the calling thread is running,
 * and a blocking wait for a queued function. The record is a per-thread chain of CurrentScope
 * objects that a queue pushes while it runs a task. When a queue drains inside another queue's
 * task, both stay marked.
 */
#include "platform/runloop/DispatchQueue.h"

#include <exception>

#include "platform/runloop/DelayedDispatcher.h"
#include "platform/runloop/DispatchRuntime.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Signal.h"

namespace platform {

thread_local const DispatchQueue::CurrentScope* DispatchQueue::currentScope_ = nullptr;

DispatchQueue::DispatchQueue(std::string label) : label_(std::move(label)) {}

DispatchQueue::~DispatchQueue() = default;

void DispatchQueue::after(Duration delay, Task task) {
  at(deadlineAfter(delay), std::move(task));
}

void DispatchQueue::at(TimePoint deadline, Task task) {
  // shared_from_this hands the dispatcher an owning handle, so the queue must already be held by a
  // shared_ptr.
  delayedDispatcher().schedule(deadline, shared_from_this(), std::move(task));
}

bool DispatchQueue::isCurrent() const {
  // Walks the whole chain, so an outer queue still counts as current while an inner queue runs a
  // task inside it.
  for (const CurrentScope* scope = currentScope_; scope != nullptr; scope = scope->outer_) {
    if (&scope->queue_ == this) {
      return true;
    }
  }
  return false;
}

DispatchQueue::CurrentScope::CurrentScope(const DispatchQueue& queue)
    : queue_(queue), outer_(currentScope_) {
  currentScope_ = this;
}

DispatchQueue::CurrentScope::~CurrentScope() {
  currentScope_ = outer_;
}

// Being noexcept, any exception leaving the task calls std::terminate.
void DispatchQueue::invoke(const Task& task) noexcept {
  task();
}

void DispatchQueue::asyncAndWait(const std::function<void()>& function) {
  std::exception_ptr error;
  // An exception is caught on the thread that runs the function and rethrown to the waiting caller
  // below.
  auto run = [&] {
    try {
      function();
    } catch (...) {
      error = std::current_exception();
    }
  };
  if (runsOnMainThread() && MainLoop::isMainThread()) {
    // Blocking here would keep the task from ever running: pump until it has.
    bool ran = false;
    async([&] {
      run();
      ran = true;
    });
    // ran is set and read only on this thread, because the task runs while this loop pumps.
    MainLoop::runUntil([&] { return ran; }, Duration::max());
  } else {
    Signal done;
    async([&] {
      run();
      done.notify();
    });
    done.wait();
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace platform
