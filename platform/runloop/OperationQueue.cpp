/*
 * Schedules operations onto the global queue of default priority through runner jobs, each taking
 * waiting operations in order until none remain. The queue and its runners share one State; each
 * runner holds it, so it outlives the queue. An operation moves from waiting to running while it
 * executes unlocked, and allFinished is signalled when both lists empty.
 */
#include "platform/runloop/OperationQueue.h"

#include <algorithm>

#include "platform/runloop/Dispatch.h"

namespace platform {

OperationQueue::OperationQueue(std::string name, std::size_t maxConcurrent)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  // A width of 0 becomes 1, so at least one runner can start.
  state_->width = std::max<std::size_t>(maxConcurrent, 1);
}

OperationQueue::~OperationQueue() {
  // Cancelled first, so waiting operations finish without running main() and the wait only lasts
  // for the running ones.
  cancelAll();
  waitUntilAllFinished();
}

const std::string& OperationQueue::name() const {
  return state_->name;
}

std::size_t OperationQueue::maxConcurrent() const {
  std::lock_guard lock(state_->mutex);
  return state_->width;
}

void OperationQueue::setMaxConcurrent(std::size_t width) {
  std::lock_guard lock(state_->mutex);
  state_->width = std::max<std::size_t>(width, 1);
  // A wider queue launches its extra runners now; a narrower one is handled by the runners
  // themselves.
  state_->launchRunnersLocked(state_);
}

void OperationQueue::add(std::shared_ptr<Operation> operation) {
  std::lock_guard lock(state_->mutex);
  state_->waiting.push_back(std::move(operation));
  state_->launchRunnersLocked(state_);
}

std::shared_ptr<Operation> OperationQueue::add(std::function<void()> work,
                                               std::function<void()> completion) {
  auto operation = std::make_shared<FunctionOperation>(std::move(work));
  operation->setCompletion(std::move(completion));
  add(operation);
  return operation;
}

void OperationQueue::cancelAll() {
  std::lock_guard lock(state_->mutex);
  for (auto& operation : state_->waiting) {
    operation->cancel();
  }
  for (auto& operation : state_->running) {
    operation->cancel();
  }
}

void OperationQueue::waitUntilAllFinished() {
  std::unique_lock lock(state_->mutex);
  state_->allFinished.wait(lock,
                           [this] { return state_->waiting.empty() && state_->running.empty(); });
}

std::size_t OperationQueue::count() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting.size() + state_->running.size();
}

void OperationQueue::State::launchRunnersLocked(const std::shared_ptr<State>& self) {
  // With width 2 and one operation added, one runner starts; a second add makes running plus
  // waiting 2 and starts another.
  while (runners < width && runners < running.size() + waiting.size()) {
    ++runners;
    globalQueue(QueuePriority::Default).async([self] { self->runOperations(); });
  }
}

void OperationQueue::State::runOperations() {
  std::unique_lock lock(mutex);
  // The runner counts itself: with width lowered from 3 to 1 and 3 runners, two quit as they see 3
  // and then 2 above 1, and the last goes on.
  while (!waiting.empty() && runners <= width) {
    std::shared_ptr<Operation> operation = std::move(waiting.front());
    waiting.pop_front();
    running.push_back(operation);
    lock.unlock();
    operation->start();
    lock.lock();
    // Only this line removes from running, so the operation is still there.
    running.erase(std::find(running.begin(), running.end(), operation));
    if (waiting.empty() && running.empty()) {
      allFinished.notify_all();
    }
    // Released unlocked: the operation may own anything.
    lock.unlock();
    operation.reset();
    lock.lock();
  }
  // Still under the lock taken with the empty check, so a concurrent add either has its operation
  // taken here or sees this runner gone and launches another.
  --runners;
}

}  // namespace platform
