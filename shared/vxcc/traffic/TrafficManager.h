#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/traffic/RoutingTrafficSource.h"

// Live traffic for the whole process. Every timed pause of the traffic threads waits
// on one stop condition, so stopping ends them all at once; once stopped, traffic
// stays stopped for the rest of the process.
//
// Flow, incidents and custom traffic stay off until modes switch them on; while a kind is
// off its lookups answer empty. Lock order: flow tiles before custom traffic; observers
// before an observer's own mutex.
class TrafficManager : public RoutingTrafficSource {
 public:
  // The one manager; empty while none has been created.
  static std::shared_ptr<TrafficManager> getInstance();

  // Sets the stop flag and wakes every pause.
  static void stop();
  static bool stopRequested();
  // Pauses up to `duration`; false when the pause ended because traffic stopped.
  static bool pauseUnlessStopped(std::chrono::milliseconds duration);

  void addRoutingObserver(TrafficObserver* observer) override;
  // Removes every registration of the observer.
  void removeRoutingObserver(TrafficObserver* observer) override;
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t tileId) override;
  void copyRoutingTraffic(IncidentRoutingTiles& incidents,
                          CustomSegmentIncidents& segmentIncidents) override;
  int32_t getServiceState() override;
  void requestTrafficForNavigation(double longitude, double latitude) override;

  // Tells the active routing observers that the listed tiles changed, each under its own
  // mutex. Observers must not register or unregister from inside the call.
  void notifyRoutingObservers(const std::vector<uint32_t>& tileIds);
  // Tells every routing observer that the listed tiles were dropped.
  void cleanUpRoutingObservers(const std::vector<uint32_t>& tileIds);

 private:
  // Observers are not owned: each unregisters itself when it is destroyed.
  std::mutex observersMutex_;
  std::vector<TrafficObserver*> routingObservers_;

  std::mutex settingsMutex_;
  int32_t serviceState_ = 0;
  bool flowEnabled_ = false;
  bool incidentsEnabled_ = false;
  bool customTrafficEnabled_ = false;

  std::mutex flowTilesMutex_;
  std::unordered_map<uint32_t, std::shared_ptr<const TileTrafficInfo>> flowTiles_;

  std::mutex incidentRoutingMutex_;
  IncidentRoutingTiles incidentRouting_;

  std::mutex customTrafficMutex_;
  CustomSegmentIncidents customSegmentIncidents_;
};
