#pragma once

#include <array>
#include <atomic>
#include <memory>

class TrafficManager;

// The manager's four worker threads: download consumer, download producer, cache cleaner and
// custom refresher, at most one of each kind at a time, each on an 8 MiB stack.
//
// A thread decides to end only inside keepRunning, under its kind's mutex, and start looks
// at that decision under the same mutex: a thread told to stop that has not yet seen it is
// kept (its stop flag was cleared again), and one that has decided to end is joined before
// the next one starts. A restart thus never waits for a download in flight and never runs two
// threads of a kind.
class TrafficThreadSet {
 public:
  enum Kind : int { kConsumer, kProducer, kCleaner, kCustomRefresher, kKindCount };
  using Loop = void (TrafficManager::*)();

  explicit TrafficThreadSet(TrafficManager& manager);
  // Joins every thread; their loops must have been told to stop.
  ~TrafficThreadSet();
  TrafficThreadSet(const TrafficThreadSet&) = delete;
  TrafficThreadSet& operator=(const TrafficThreadSet&) = delete;

  // Makes one thread of the kind run `loop`, whose stop flag the caller has cleared.
  void start(Kind kind, Loop loop);
  // The loop test of the thread of the kind: false once `stopFlag` or the traffic stop is
  // seen, and the thread then ends without touching the manager again.
  bool keepRunning(Kind kind, const std::atomic<bool>& stopFlag);
  // Waits for every thread; their loops must have been told to stop.
  void joinAll();

 private:
  class Worker;
  std::array<std::unique_ptr<Worker>, kKindCount> workers_;
};
