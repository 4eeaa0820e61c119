#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/runloop/Task.h"

namespace platform {

class DispatchQueue;

// Holds tasks until their deadline and then hands them to their queue. One thread
// serves the whole process; it starts with the first delayed task.
class DelayedDispatcher {
 public:
  DelayedDispatcher() = default;
  ~DelayedDispatcher();
  DelayedDispatcher(const DelayedDispatcher&) = delete;
  DelayedDispatcher& operator=(const DelayedDispatcher&) = delete;

  // Tasks scheduled after shutdown are dropped.
  void schedule(TimePoint deadline, std::shared_ptr<DispatchQueue> queue, Task task);

  // The earliest deadline of the tasks still waiting for `queue`; none when none waits.
  std::optional<TimePoint> earliestDeadlineFor(const DispatchQueue& queue);

  // Drops the tasks still waiting and stops the thread.
  void shutdown();

 private:
  struct Entry {
    TimePoint deadline;
    // Breaks ties so that tasks with the same deadline keep the order they came in.
    std::uint64_t sequence;
    std::shared_ptr<DispatchQueue> queue;
    Task task;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
    }
  };

  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  // A heap whose front is the earliest entry.
  std::vector<Entry> entries_;
  std::uint64_t nextSequence_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
