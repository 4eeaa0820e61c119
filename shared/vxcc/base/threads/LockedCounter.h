#pragma once

#include <cstdint>
#include <mutex>

// Hands out 1, 2, 3, ... to any thread; reset starts the numbering again.
class LockedCounter {
 public:
  LockedCounter() { init(); }

  void init();
  int32_t next();
  void reset();

 private:
  std::mutex mutex_;
  int32_t count_ = 0;
};
