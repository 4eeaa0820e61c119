#include "shared/vxcc/traffic/TrafficManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/TrafficThreads.h"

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

std::shared_ptr<TrafficManager> TrafficManager::create(const StyleCollection* style,
                                                       TrafficTiming timing) {
  std::lock_guard lock(instanceMutex());
  std::shared_ptr<TrafficManager>& handle = instanceHandle();
  if (!handle) {
    handle = std::make_shared<TrafficManager>(style, std::move(timing));
  }
  return handle;
}

TrafficManager::TrafficManager(const StyleCollection* style, TrafficTiming timing)
    : timing_(std::move(timing)) {
  (void)style;
}

TrafficManager::~TrafficManager() = default;

int32_t TrafficManager::now() const {
  if (timing_.clock) {
    return timing_.clock();
  }
  return static_cast<int32_t>(std::time(nullptr));
}

bool TrafficManager::pause(double seconds) const {
  return pauseUnlessStopped(std::chrono::milliseconds(
      static_cast<int64_t>(seconds * timing_.pauseScale * 1000.0)));
}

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

void TrafficManager::addRoutingObserver(TrafficObserver* observer) {
  std::lock_guard lock(observersMutex_);
  if (std::find(routingObservers_.begin(), routingObservers_.end(), observer) ==
      routingObservers_.end()) {
    routingObservers_.push_back(observer);
  }
}

void TrafficManager::removeRoutingObserver(TrafficObserver* observer) {
  std::lock_guard lock(observersMutex_);
  std::erase(routingObservers_, observer);
}

void TrafficManager::notifyRoutingObservers(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  for (TrafficObserver* observer : routingObservers_) {
    if (stopRequested()) {
      return;
    }
    if (observer == nullptr) {
      continue;
    }
    // The routing thread pauses an observer under its mutex.
    std::lock_guard observerLock(observer->observerMutex());
    if (observer->active()) {
      observer->trafficUpdateCore(tileIds);
    }
  }
}

void TrafficManager::cleanUpRoutingObservers(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  for (TrafficObserver* observer : routingObservers_) {
    if (stopRequested()) {
      return;
    }
    if (observer != nullptr) {
      observer->trafficCleanUp(tileIds);
    }
  }
}

int32_t TrafficManager::getServiceState() {
  std::lock_guard lock(settingsMutex_);
  return serviceState_;
}

