/*
 * Keeps the manager's routing and display observer lists and passes tile changes and drops on to
 * them. Each walk over a list runs under observersMutex_, and each observer it notifies is also
 * locked by its own mutex, which gives the order observers mutex, then observer mutex. Removing
 * the last observer of a kind first clears that kind's requests with the observers mutex released,
 * then erases the observer. forgetObserver only erases and leaves the requests alone, which is
 * what ~TrafficObserver calls.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

// Under the observers mutex. A paused observer misses updates: the routing thread pauses it
// under its own mutex. Unless `afterStop`, the walk ends at a stop.
void notifyObservers(const std::vector<TrafficObserver*>& observers,
                     const std::vector<uint32_t>& tileIds, bool afterStop = false) {
  for (TrafficObserver* observer : observers) {
    // A stop ends the walk before the next observer, so the observers after it miss this update;
    // notifyEveryDisplayObserver passes afterStop so that every observer is reached.
    if (!afterStop && TrafficManager::stopRequested()) {
      return;
    }
    if (observer == nullptr) {
      continue;
    }
    // The observer's mutex is taken before active() is read, because the flag is written under
    // that same mutex; an inactive observer skips this update and nothing replays it later.
    std::lock_guard observerLock(observer->observerMutex());
    if (observer->active()) {
      observer->trafficUpdateCore(tileIds);
    }
  }
}

// Under the observers mutex. Dropped data concerns paused observers too.
void cleanUpObservers(const std::vector<TrafficObserver*>& observers,
                      const std::vector<uint32_t>& tileIds) {
  for (TrafficObserver* observer : observers) {
    if (TrafficManager::stopRequested()) {
      return;
    }
    if (observer != nullptr) {
      observer->trafficCleanUp(tileIds);
    }
  }
}

}  // namespace

void TrafficManager::addRoutingObserver(TrafficObserver* observer) {
  std::lock_guard lock(observersMutex_);
  if (std::find(routingObservers_.begin(), routingObservers_.end(), observer) ==
      routingObservers_.end()) {
    routingObservers_.push_back(observer);
  }
}

void TrafficManager::addDisplayObserver(TrafficObserver* observer) {
  std::lock_guard lock(observersMutex_);
  // Display observers are appended without a duplicate check, unlike routing ones; std::erase in
  // the remove paths drops every copy of the pointer.
  displayObservers_.push_back(observer);
}

void TrafficManager::removeRoutingObserver(TrafficObserver* observer) {
  bool lastOne = false;
  {
    std::lock_guard lock(observersMutex_);
    // Only the count is sampled: with one routing observer listed, the removal also clears the
    // navigation requests, so no navigation tiles stay requested for nobody.
    lastOne = routingObservers_.size() == 1;
  }
  // The requests take their own locks, never inside the observers mutex.
  if (lastOne) {
    clearTrafficRequestNavigation();
  }
  std::lock_guard lock(observersMutex_);
  std::erase(routingObservers_, observer);
}

void TrafficManager::removeDisplayObserver(TrafficObserver* observer) {
  bool lastOne = false;
  {
    std::lock_guard lock(observersMutex_);
    lastOne = displayObservers_.size() == 1;
  }
  if (lastOne) {
    // clearTrafficRequestDisplay also cleans up the display observers, and that call takes
    // observersMutex_ itself, so it has to run while the mutex is released.
    clearTrafficRequestDisplay();
  }
  std::lock_guard lock(observersMutex_);
  std::erase(displayObservers_, observer);
}

// Unlike the remove operations, this touches no request list, so ~TrafficObserver can call it
// without reaching the request locks.
void TrafficManager::forgetObserver(TrafficObserver* observer) {
  std::lock_guard lock(observersMutex_);
  std::erase(routingObservers_, observer);
  std::erase(displayObservers_, observer);
}

void TrafficManager::notifyDisplayObservers(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  notifyObservers(displayObservers_, tileIds);
}

void TrafficManager::notifyEveryDisplayObserver(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  notifyObservers(displayObservers_, tileIds, true);
}

void TrafficManager::notifyRoutingObservers(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  notifyObservers(routingObservers_, tileIds);
}

void TrafficManager::cleanUpDisplayObservers(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  cleanUpObservers(displayObservers_, tileIds);
}

void TrafficManager::cleanUpRoutingObservers(const std::vector<uint32_t>& tileIds) {
  std::lock_guard lock(observersMutex_);
  cleanUpObservers(routingObservers_, tileIds);
}

void TrafficManager::announceIncidentTiles() {
  std::vector<uint32_t> tileIds;
  {
    std::lock_guard lock(incidentTilesMutex_);
    // Ids are copied under incidentTilesMutex_, and notification runs after that lock is released,
    // so the incident-tiles lock and the observers lock are never nested.
    tileIds.reserve(incidentTiles_.size());
    for (const auto& [tileId, table] : incidentTiles_) {
      tileIds.push_back(static_cast<uint32_t>(tileId));
    }
  }
  notifyDisplayObservers(tileIds);
}
