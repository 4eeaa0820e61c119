#pragma once

class TrafficManager;

// The manager's four worker threads: download consumer, download producer, cache cleaner and
// custom refresher, at most one of each kind at a time.
class TrafficThreadSet {
 public:
  explicit TrafficThreadSet(TrafficManager& manager) : manager_(manager) {}

 private:
  [[maybe_unused]] TrafficManager& manager_;
};
