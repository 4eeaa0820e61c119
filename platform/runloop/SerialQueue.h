#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runloop/DispatchQueue.h"

namespace platform {

class Signal;

// A named queue that runs one task at a time in the order they came in. It owns no
// thread: its tasks run in turns on its target queue (by default the global queue of
// default priority), so many serial queues cost nothing while idle.
class SerialQueue final : public DispatchQueue {
 public:
  static std::shared_ptr<SerialQueue> create(std::string label);
  static std::shared_ptr<SerialQueue> create(std::string label, DispatchQueue& target);

  SerialQueue(std::string label, std::shared_ptr<DispatchQueue> target);

  void async(Task task) override;
  // Waits for the tasks queued before, then runs the function on the calling thread
  // while the queue holds every other task back. A queue that drains on the main
  // thread runs it there instead, in its turn.
  void sync(const std::function<void()>& function) override;
  bool runsOnMainThread() const override { return target_->runsOnMainThread(); }

 private:
  // A queued task, or a caller of sync() waiting for its turn.
  struct Item {
    Task task;
    Signal* turn = nullptr;
  };

  void scheduleDrain();
  void drain();
  // Ends a turn: the queue goes idle or schedules the next one.
  void releaseTurn();

  const std::shared_ptr<DispatchQueue> target_;
  std::mutex mutex_;
  std::deque<Item> items_;
  // True while a drain is scheduled or running, or a sync() caller holds the turn.
  bool busy_ = false;
  // The tasks of the running turn, taken under one lock. Only the turn's holder
  // touches it.
  std::vector<Task> batch_;
};

}  // namespace platform
