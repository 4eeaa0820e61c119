#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// A receiver of traffic changes: the routing map, the map matcher and the traffic drawing.
// The traffic manager calls it on its own thread while it is registered.
class TrafficObserver {
 public:
  TrafficObserver() = default;
  TrafficObserver(const TrafficObserver&) = delete;
  TrafficObserver& operator=(const TrafficObserver&) = delete;
  // Leaves every observer list of the running traffic source.
  virtual ~TrafficObserver();

  // The traffic of the listed tiles changed.
  virtual void trafficUpdateCore(const std::vector<uint32_t>& tileIds) = 0;
  // The traffic of the listed tiles was dropped.
  virtual void trafficCleanUp(const std::vector<uint32_t>& tileIds);
  // The remaining time of the followed route at the traveller and the duration of a fresh
  // route; only the map matcher listens.
  virtual void onRouteTrafficUpdate(float remainingSeconds, float freshSeconds);

  // Whether the observer takes traffic into account; true from construction. Read and
  // written under `observerMutex()`.
  bool active() const { return active_; }
  void setActive(bool active) { active_ = active; }
  std::mutex& observerMutex() { return mutex_; }

 private:
  bool active_ = true;
  std::mutex mutex_;
};
