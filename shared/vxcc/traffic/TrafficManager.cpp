#include "shared/vxcc/traffic/TrafficManager.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Process-wide and never destroyed: traffic threads may still pause while the
// process exits.
struct TrafficStop {
  std::atomic<bool> requested{false};
  std::mutex mutex;
  std::condition_variable condition;
};

TrafficStop& trafficStop() {
  static TrafficStop* stop = new TrafficStop();
  return *stop;
}

std::mutex& instanceMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::shared_ptr<TrafficManager>& instanceHandle() {
  static auto* handle = new std::shared_ptr<TrafficManager>();
  return *handle;
}

}  // namespace

std::shared_ptr<TrafficManager> TrafficManager::getInstance() {
  std::lock_guard lock(instanceMutex());
  return instanceHandle();
}

void TrafficManager::stop() {
  TrafficStop& stop = trafficStop();
  std::lock_guard lock(stop.mutex);
  stop.requested.store(true);
  stop.condition.notify_all();
}

bool TrafficManager::stopRequested() {
  return trafficStop().requested.load();
}

bool TrafficManager::pauseUnlessStopped(std::chrono::milliseconds duration) {
  TrafficStop& stop = trafficStop();
  std::unique_lock lock(stop.mutex);
  return !stop.condition.wait_for(lock, duration, [&] { return stop.requested.load(); });
}
