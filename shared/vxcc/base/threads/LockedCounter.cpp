/*
 * A mutex-guarded counter; next pre-increments, so after construction or reset it hands out 1
 * first.
 */
#include "shared/vxcc/base/threads/LockedCounter.h"

void LockedCounter::init() {
  reset();
}

int32_t LockedCounter::next() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++count_;
}

void LockedCounter::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  count_ = 0;
}
