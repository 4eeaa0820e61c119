/*
 * Each callback changes its record under the mutex and wakes every waiter on changed_. The wait
 * methods block on that condition until the count is reached or the time runs out, and the getters
 * return copies taken under the lock.
 */
#include "tests/shared/vxcc/router/support/RecordingRouteReceiver.h"

void RecordingRouteReceiver::onRouteSignaled() {
  std::lock_guard guard(mutex_);
  ++signals_;
  changed_.notify_all();
}

void RecordingRouteReceiver::onRouteTrafficUpdate(float remainingTime, float newDuration) {
  std::lock_guard guard(mutex_);
  trafficUpdates_.emplace_back(remainingTime, newDuration);
  changed_.notify_all();
}

int RecordingRouteReceiver::signalCount() const {
  std::lock_guard guard(mutex_);
  return signals_;
}

std::vector<std::pair<float, float>> RecordingRouteReceiver::trafficUpdates() const {
  std::lock_guard guard(mutex_);
  return trafficUpdates_;
}

bool RecordingRouteReceiver::waitForSignals(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked first, so a count that is already reached returns true at once; false
  // means the time ran out before the count was reached.
  return changed_.wait_for(lock, timeout, [&] { return signals_ >= count; });
}

bool RecordingRouteReceiver::waitForTrafficUpdates(std::size_t count,
                                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return trafficUpdates_.size() >= count; });
}
