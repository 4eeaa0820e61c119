/*
 * Carries what one computed route came to: its id and mode, length and travel time, the kinds of
 * road it uses, the state of its via points, the engine's summary lines, and the traffic delay and
 * incidents along it. Counters start at 0, flags at false and lists empty until their setters run.
 * The via point states and incidents are held by shared_ptr, so every holder of the list sees the
 * same objects.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteTypes.h"
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncident.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPointState.h"

// The result of one computed route, as the routing service tells it to its delegate.
class TSRouteInformation {
 public:
  // Returns a new, empty route information owned by a shared_ptr.
  static std::shared_ptr<TSRouteInformation> routeInformation() {
    return std::make_shared<TSRouteInformation>();
  }

  // The engine's unique id of the route.
  uint32_t routeID() const { return routeID_; }
  void setRouteID(uint32_t id) { routeID_ = id; }
  TSRouteMode routeMode() const { return routeMode_; }
  void setRouteMode(TSRouteMode mode) { routeMode_ = mode; }
  // Metres.
  int32_t distance() const { return distance_; }
  void setDistance(int32_t metres) { distance_ = metres; }
  // Seconds, with traffic when the route was computed with traffic.
  int32_t estimatedTime() const { return estimatedTime_; }
  void setEstimatedTime(int32_t seconds) { estimatedTime_ = seconds; }
  bool corridorIsDownloaded() const { return corridorIsDownloaded_; }
  void setCorridorIsDownloaded(bool downloaded) { corridorIsDownloaded_ = downloaded; }
  // The route replaces the followed one after a rerouting.
  bool calculatedAfterRerouting() const { return calculatedAfterRerouting_; }
  void setCalculatedAfterRerouting(bool afterRerouting) {
    calculatedAfterRerouting_ = afterRerouting;
  }
  bool containsHighways() const { return containsHighways_; }
  void setContainsHighways(bool contains) { containsHighways_ = contains; }
  bool containsTollRoads() const { return containsTollRoads_; }
  void setContainsTollRoads(bool contains) { containsTollRoads_ = contains; }
  bool containsFerryLines() const { return containsFerryLines_; }
  void setContainsFerryLines(bool contains) { containsFerryLines_ = contains; }
  // One state per via point of the route.
  const std::vector<std::shared_ptr<TSViaPointState>>& viaPointsOnRoute() const {
    return viaPointsOnRoute_;
  }
  // Takes the vector by value and moves it in. The TSViaPointState objects themselves are shared,
  // not copied.
  void setViaPointsOnRoute(std::vector<std::shared_ptr<TSViaPointState>> states) {
    viaPointsOnRoute_ = std::move(states);
  }
  // The route's summary lines as the engine gives them.
  const std::optional<std::vector<std::string>>& routeSummary() const { return routeSummary_; }
  // std::nullopt and an empty list are different states, so a reader must check has_value before
  // reading the lines.
  void setRouteSummary(std::optional<std::vector<std::string>> lines) {
    routeSummary_ = std::move(lines);
  }
  bool isCalculatedWithTraffic() const { return calculatedWithTraffic_; }
  void setCalculatedWithTraffic(bool withTraffic) { calculatedWithTraffic_ = withTraffic; }
  // Seconds lost to traffic.
  int32_t trafficDelay() const { return trafficDelay_; }
  void setTrafficDelay(int32_t seconds) { trafficDelay_ = seconds; }
  const std::vector<std::shared_ptr<TSTrafficIncident>>& incidentsOnRoute() const {
    return incidentsOnRoute_;
  }
  // Incidents are held by shared_ptr, so a later change to a TSTrafficIncident made through
  // another holder is seen here too.
  void setIncidentsOnRoute(std::vector<std::shared_ptr<TSTrafficIncident>> incidents) {
    incidentsOnRoute_ = std::move(incidents);
  }

 private:
  // The id is unsigned and starts at 0, so it has no -1 marker for an unset value.
  uint32_t routeID_ = 0;
  // The default mode is efficient car, unlike the fast car default of TSRouteAlternativeSettings.
  TSRouteMode routeMode_ = TSRouteModeCarEfficient;
  int32_t distance_ = 0;
  int32_t estimatedTime_ = 0;
  bool corridorIsDownloaded_ = false;
  bool calculatedAfterRerouting_ = false;
  bool containsHighways_ = false;
  bool containsTollRoads_ = false;
  bool containsFerryLines_ = false;
  std::vector<std::shared_ptr<TSViaPointState>> viaPointsOnRoute_;
  std::optional<std::vector<std::string>> routeSummary_;
  bool calculatedWithTraffic_ = false;
  int32_t trafficDelay_ = 0;
  std::vector<std::shared_ptr<TSTrafficIncident>> incidentsOnRoute_;
};
