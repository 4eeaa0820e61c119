/*
 * Runs a queue's tasks in turns on its target queue, one drain per turn. Items hold tasks and
 * markers of sync() callers waiting in line; busy_ says a turn is held, by a drain or by such a
 * caller. A turn ends by passing to the caller whose marker comes next or by scheduling the next
 * drain.
 */
#include "platform/runloop/SerialQueue.h"

#include "platform/runloop/Dispatch.h"
#include "platform/runloop/Signal.h"

namespace platform {

namespace {

// Tasks run per turn on the target before the queue lets others have it.
constexpr std::size_t kTasksPerTurn = 64;

}  // namespace

std::shared_ptr<SerialQueue> SerialQueue::create(std::string label) {
  return create(std::move(label), globalQueue(QueuePriority::Default));
}

std::shared_ptr<SerialQueue> SerialQueue::create(std::string label, DispatchQueue& target) {
  return std::make_shared<SerialQueue>(std::move(label), target.shared_from_this());
}

SerialQueue::SerialQueue(std::string label, std::shared_ptr<DispatchQueue> target)
    : DispatchQueue(std::move(label)), target_(std::move(target)) {}

void SerialQueue::async(Task task) {
  bool start;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(task)});
    // Only the call finding the queue idle schedules a drain; later tasks are picked up by the
    // running turn.
    start = !busy_;
    busy_ = true;
  }
  if (start) {
    scheduleDrain();
  }
}

void SerialQueue::sync(const std::function<void()>& function) {
  if (isCurrent()) {
    function();
    return;
  }
  if (runsOnMainThread()) {
    asyncAndWait(function);
    return;
  }
  Signal turn;
  bool wait;
  {
    std::lock_guard lock(mutex_);
    wait = busy_;
    if (wait) {
      // The marker keeps this caller's place; drain notifies it after every earlier task ran, and
      // busy_ stays true in between.
      items_.push_back(Item{nullptr, &turn});
    }
    busy_ = true;
  }
  if (wait) {
    turn.wait();
  }
  // Ends the turn even if the function throws.
  struct TurnGuard {
    SerialQueue& queue;
    ~TurnGuard() { queue.releaseTurn(); }
  } guard{*this};
  CurrentScope scope(*this);
  function();
}

void SerialQueue::scheduleDrain() {
  target_->async(
      [self = std::static_pointer_cast<SerialQueue>(shared_from_this())] { self->drain(); });
}

void SerialQueue::drain() {
  CurrentScope scope(*this);
  Signal* turn = nullptr;
  {
    std::lock_guard lock(mutex_);
    // With 100 tasks queued, this turn takes 64 and releaseTurn schedules another drain for the
    // other 36, letting other work on the target run between.
    while (!items_.empty() && batch_.size() < kTasksPerTurn) {
      Item& front = items_.front();
      if (front.turn != nullptr) {
        turn = front.turn;
        items_.pop_front();
        break;
      }
      batch_.push_back(std::move(front.task));
      items_.pop_front();
    }
    if (batch_.empty() && turn == nullptr) {
      // The queue goes idle; the next async schedules a drain again.
      busy_ = false;
      return;
    }
  }
  for (Task& task : batch_) {
    invoke(task);
    task = nullptr;
  }
  batch_.clear();
  if (turn != nullptr) {
    // The waiting caller now holds the turn and resumes the queue when done.
    turn->notify();
    return;
  }
  releaseTurn();
}

void SerialQueue::releaseTurn() {
  bool resume;
  {
    std::lock_guard lock(mutex_);
    resume = !items_.empty();
    busy_ = resume;
  }
  if (resume) {
    scheduleDrain();
  }
}

}  // namespace platform
