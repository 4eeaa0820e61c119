#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runloop/Operation.h"

namespace platform {

// Runs operations in the order they were added, at most maxConcurrent at a time, on
// the global queue of default priority. A width of 1 makes it serial.
class OperationQueue {
 public:
  explicit OperationQueue(std::string name, std::size_t maxConcurrent = 1);
  // Cancels the operations not yet started and waits for the running ones.
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  const std::string& name() const;

  std::size_t maxConcurrent() const;
  // A width of 0 counts as 1. A smaller width takes effect as running operations end.
  void setMaxConcurrent(std::size_t width);

  void add(std::shared_ptr<Operation> operation);
  std::shared_ptr<Operation> add(std::function<void()> work,
                                 std::function<void()> completion = nullptr);

  // Cancels every operation queued or running; none that has not started will run.
  void cancelAll();
  // Blocks until every operation added so far has finished. Never call it from an
  // operation of this same queue: it would wait for itself.
  void waitUntilAllFinished();
  // Operations added and not yet finished.
  std::size_t count() const;

 private:
  struct State {
    std::string name;
    mutable std::mutex mutex;
    std::condition_variable allFinished;
    std::deque<std::shared_ptr<Operation>> waiting;
    std::size_t width;
    std::vector<std::shared_ptr<Operation>> running;
    // Jobs on the global queue that take operations in turn, one per unit of width.
    std::size_t runners = 0;

    void launchRunnersLocked(const std::shared_ptr<State>& self);
    void runOperations();
  };

  std::shared_ptr<State> state_;
};

}  // namespace platform
