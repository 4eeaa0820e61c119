#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOI.h"
#include "TSMapsFramework/TSMaps/Common/places/TSTrackablePOIRule.h"
#include "TSMapsFramework/TSMaps/Service/TSPOITrackerDataSource.h"
#include "TSMapsFramework/TSMaps/Service/TSPOITrackerDelegate.h"
#include "platform/runloop/SerialQueue.h"
#include "shared/vxcc/interface/navigation/VXPlaceTrackerInterface.h"

// The kit's side of the engine's place tracker, which warns of places of the host's own
// kinds ahead on the road (speed cameras and the like). The host supplies the places around
// a position through the data source, sets rules per type and hears of the places found
// through the delegate. One shared instance, made on first use, that lives for the process.
//
// Starting, stopping, forced updates, rules and the data source's answers run in order on
// the tracker's serial queue "POITrackerQueue": those calls queue their work and return at
// once. The places on the route and the rule of a type are answered on the caller's thread.
// The engine's reports reach the tracker only while it is started.
class TSPOITracker {
 public:
  static std::shared_ptr<TSPOITracker> sharedInstance();

  TSPOITracker(const TSPOITracker&) = delete;
  TSPOITracker& operator=(const TSPOITracker&) = delete;

  // Not owned: the tracker holds both weakly.
  void setDataSource(std::weak_ptr<TSPOITrackerDataSource> dataSource);
  std::shared_ptr<TSPOITrackerDataSource> dataSource() const;
  void setDelegate(std::weak_ptr<TSPOITrackerDelegate> delegate);
  std::shared_ptr<TSPOITrackerDelegate> delegate() const;

  // The types being tracked, in the order the data source is asked for them.
  std::vector<int> poiTypes() const;
  const std::shared_ptr<platform::SerialQueue>& poiTrackerQueue() const { return queue_; }

  // Logs the start, keeps the types, registers the engine's two reports, has the engine make
  // its tracker and then gives it the radius (metres) and the refresh margin (the share of
  // the radius the car may leave the area's centre by), so that a start after a stop, whose
  // new engine tracker would have its own defaults, keeps them.
  void startPOITrackerWithRadius(int radius, double refreshMargin, std::vector<int> poiTypes);
  // Unregisters both reports and forgets the started tracker, then the engine drops its
  // tracker: no more places are asked for and a report still under way is dropped.
  void stopPOITracker();
  // The engine asks for the places around the current position at once.
  void forceUpdateTrackedPOIs();

  // The places of `pois` on the followed route, in the engine's order, as new places made
  // from the engine's records; empty without a route or an engine tracker. Null entries are
  // skipped.
  std::vector<std::shared_ptr<TSTrackablePOI>> trackablePOIsOnRoute(
      const std::vector<std::shared_ptr<TSTrackablePOI>>& pois) const;
  // The engine's rule of the type, or the engine's defaults when it has none.
  std::shared_ptr<TSTrackablePOIRule> ruleForPOIType(int type) const;
  // Logs the rule and gives the engine a copy of it for the type.
  void setRule(const TSTrackablePOIRule& rule, int type);
  // Has the engine read the type's warning rules from the file; without a path, from the
  // kit bundle's "AdvisorConfigs/POI_config.csv".
  void setWarningRulesForType(int type, const std::optional<std::string>& path);

  // The engine's two reports as its callbacks deliver them, on the engine's threads. Places
  // around a position are asked of the data source on the queue; places found go to the
  // delegate on the reporting thread. Both do nothing while no tracker is started.
  static void reportPOIsInRadius(double latitude, double longitude, int32_t radius);
  static void reportSignaledPOIs(int32_t type, const std::vector<VXSignaledPOI>* pois);

 private:
  TSPOITracker();
  // On the queue: the data source's places of every type, type by type to the engine.
  void supplyPOIsAround(const platform::Location& coordinate, int radius);
  void announceSignaledPOIs(int type, const std::vector<VXSignaledPOI>& pois);

  const std::shared_ptr<platform::SerialQueue> queue_;
  mutable std::mutex mutex_;
  std::weak_ptr<TSPOITrackerDataSource> dataSource_;
  std::weak_ptr<TSPOITrackerDelegate> delegate_;
  std::vector<int> poiTypes_;
};
