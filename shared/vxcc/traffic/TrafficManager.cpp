#include "shared/vxcc/traffic/TrafficManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "shared/vxcc/base/log/EngineLog.h"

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

std::shared_ptr<const TileTrafficInfo> TrafficManager::getFlowTileForRouting(uint32_t tileId) {
  {
    std::lock_guard lock(settingsMutex_);
    if (!flowEnabled_) {
      return nullptr;
    }
  }
  std::lock_guard lock(flowTilesMutex_);
  const auto found = flowTiles_.find(tileId);
  return found != flowTiles_.end() ? found->second : nullptr;
}

void TrafficManager::copyRoutingTraffic(IncidentRoutingTiles& incidents,
                                        CustomSegmentIncidents& segmentIncidents) {
  bool incidentsEnabled = false;
  bool customTrafficEnabled = false;
  {
    std::lock_guard lock(settingsMutex_);
    incidentsEnabled = incidentsEnabled_;
    customTrafficEnabled = customTrafficEnabled_;
  }
  incidents.clear();
  if (incidentsEnabled) {
    std::lock_guard lock(incidentRoutingMutex_);
    for (const auto& [tileId, info] : incidentRouting_) {
      if (info != nullptr) {
        incidents.emplace(tileId, std::make_shared<const TileIncidentRoutingInfo>(*info));
      }
    }
  }
  segmentIncidents.clear();
  if (customTrafficEnabled) {
    std::lock_guard lock(customTrafficMutex_);
    segmentIncidents = customSegmentIncidents_;
  }
}

int32_t TrafficManager::getServiceState() {
  std::lock_guard lock(settingsMutex_);
  return serviceState_;
}

void TrafficManager::requestTrafficForNavigation(double longitude, double latitude) {
  engineLog(EngineLogModule::TrafficManager, "requestTrafficForNavigation %f %f", longitude,
            latitude);
}
