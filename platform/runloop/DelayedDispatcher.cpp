/*
 * Keeps delayed tasks in a heap ordered by deadline, then arrival. One lazily started thread
 * sleeps until the front deadline, then hands that task to its queue with async. Each entry holds
 * a shared handle to its queue, so the queue lives until the task is passed on or dropped.
 */
#include "platform/runloop/DelayedDispatcher.h"

#include <algorithm>

#include "platform/runloop/DispatchQueue.h"

namespace platform {

DelayedDispatcher::~DelayedDispatcher() {
  shutdown();
}

void DelayedDispatcher::shutdown() {
  // Declared before the lock below, so dropped entries are destroyed only after it is released.
  std::vector<Entry> dropped;
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    thread.swap(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) {
    thread.join();
  }
  // Destroyed outside the lock: an entry may own the last handle of a queue.
  std::lock_guard lock(mutex_);
  dropped.swap(entries_);
}

void DelayedDispatcher::schedule(TimePoint deadline, std::shared_ptr<DispatchQueue> queue,
                                 Task task) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    return;
  }
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { run(); });
  }
  // Only a new front changes the time the thread waits for, so only then is it woken. A later
  // entry is picked up when the current front comes due.
  const bool earliest = entries_.empty() || deadline < entries_.front().deadline;
  entries_.push_back(Entry{deadline, nextSequence_++, std::move(queue), std::move(task)});
  // Later puts the smallest entry at the heap's front. For two entries due at the same time with
  // sequences 3 and 5, the one with 3 comes out first.
  std::push_heap(entries_.begin(), entries_.end(), Later{});
  if (earliest) {
    wake_.notify_one();
  }
}

std::optional<TimePoint> DelayedDispatcher::earliestDeadlineFor(const DispatchQueue& queue) {
  std::lock_guard lock(mutex_);
  std::optional<TimePoint> earliest;
  // The heap orders only its front, so finding one queue's earliest entry needs a full scan.
  for (const Entry& entry : entries_) {
    if (entry.queue.get() == &queue && (!earliest || entry.deadline < *earliest)) {
      earliest = entry.deadline;
    }
  }
  return earliest;
}

void DelayedDispatcher::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (entries_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const TimePoint deadline = entries_.front().deadline;
    if (Clock::now() < deadline) {
      // Returns early when an earlier entry arrives or shutdown starts, and the loop reads the
      // front again either way.
      wake_.wait_until(lock, deadline);
      continue;
    }
    std::pop_heap(entries_.begin(), entries_.end(), Later{});
    Entry due = std::move(entries_.back());
    entries_.pop_back();
    // async, which may take the queue's own lock, runs without this mutex held. Clearing due
    // afterwards releases the task and the queue handle before relocking.
    lock.unlock();
    due.queue->async(std::move(due.task));
    due = {};
    lock.lock();
  }
}

}  // namespace platform
