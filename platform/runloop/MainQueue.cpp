#include "platform/runloop/MainQueue.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

namespace {

constexpr Duration kRecheckInterval = std::chrono::milliseconds(2);

}  // namespace

MainQueue::MainQueue(std::string label) : DispatchQueue(std::move(label)) {}

void MainQueue::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  arrived_.notify_one();
  std::shared_ptr<const std::function<void()>> hook;
  {
    std::lock_guard lock(hookMutex_);
    hook = wakeHook_;
  }
  if (hook) {
    (*hook)();
  }
}

void MainQueue::setWakeHook(std::function<void()> hook) {
  std::lock_guard lock(hookMutex_);
  wakeHook_ = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

void MainQueue::sync(const std::function<void()>& function) {
  if (isMainThread()) {
    function();
  } else {
    asyncAndWait(function);
  }
}

void MainQueue::bindToCurrentThread() {
  std::thread::id unbound;
  const auto self = std::this_thread::get_id();
  if (!mainThread_.compare_exchange_strong(unbound, self) && unbound != self) {
    throw std::logic_error("the main loop is already bound to another thread");
  }
}

bool MainQueue::isMainThread() const {
  return mainThread_.load() == std::this_thread::get_id();
}

void MainQueue::requireMainThread() const {
  if (!isMainThread()) {
    throw std::logic_error("the main loop runs only on the main thread");
  }
}

std::size_t MainQueue::runOnce() {
  requireMainThread();
  std::size_t ready = taken_.size();
  {
    std::lock_guard lock(mutex_);
    ready += tasks_.size();
  }
  // Tasks queued while these run wait for the next pass, so a task that queues
  // itself again cannot keep this call from returning.
  std::size_t ran = 0;
  Task task;
  while (ran < ready && takeNext(task, TimePoint{})) {
    invoke(task);
    task = nullptr;
    ++ran;
  }
  return ran;
}

bool MainQueue::runUntil(const std::function<bool()>& done, Duration timeout) {
  requireMainThread();
  const TimePoint deadline = deadlineAfter(timeout);
  Task task;
  while (!done()) {
    const TimePoint now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    // What done() looks at may change on other threads without a task coming, so it
    // is checked again now and then even while the queue stays empty.
    if (takeNext(task, std::min(deadline, now + kRecheckInterval))) {
      invoke(task);
      task = nullptr;
    }
  }
  return true;
}

bool MainQueue::takeNext(Task& task, TimePoint deadline) {
  if (taken_.empty()) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
      return false;
    }
    taken_.swap(tasks_);
  }
  task = std::move(taken_.front());
  taken_.pop_front();
  return true;
}

}  // namespace platform
