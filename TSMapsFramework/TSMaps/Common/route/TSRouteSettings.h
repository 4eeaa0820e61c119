#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteAlternativeSettings.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteRestrictions.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteTypes.h"
#include "TSMapsFramework/TSMaps/Common/route/TSViaPoint.h"
#include "platform/location/Location.h"

// One route request: where from and to, through which via points, how it is computed and
// what comes back with it. An empty entry of a list stands for an element the request
// cannot use (a via point of another kind fails the request).
class TSRouteSettings {
 public:
  using ViaPoints = std::vector<std::shared_ptr<TSViaPoint>>;
  using Alternatives = std::vector<std::shared_ptr<TSRouteAlternativeSettings>>;

  static std::shared_ptr<TSRouteSettings> routeSettings() {
    return std::make_shared<TSRouteSettings>();
  }

  const platform::Location& startCoordinate() const { return startCoordinate_; }
  void setStartCoordinate(platform::Location coordinate) { startCoordinate_ = coordinate; }
  const platform::Location& destinationCoordinate() const { return destinationCoordinate_; }
  void setDestinationCoordinate(platform::Location coordinate) {
    destinationCoordinate_ = coordinate;
  }
  const std::optional<ViaPoints>& viaPoints() const { return viaPoints_; }
  void setViaPoints(std::optional<ViaPoints> points) { viaPoints_ = std::move(points); }
  // Also selects the advice places folder by its transport mode.
  TSRouteMode routeMode() const { return routeMode_; }
  void setRouteMode(TSRouteMode mode) { routeMode_ = mode; }
  TSRouteConnectionMode routeConnectionMode() const { return routeConnectionMode_; }
  void setRouteConnectionMode(TSRouteConnectionMode mode) { routeConnectionMode_ = mode; }
  // Forced off when the routing service has no map view.
  bool shouldBeRendered() const { return shouldBeRendered_; }
  void setShouldBeRendered(bool rendered) { shouldBeRendered_ = rendered; }
  const TSRouteRestrictions& routeRestrictions() const { return routeRestrictions_; }
  void setRouteRestrictions(TSRouteRestrictions restrictions) { routeRestrictions_ = restrictions; }
  bool requestCountryCodes() const { return requestCountryCodes_; }
  void setRequestCountryCodes(bool request) { requestCountryCodes_ = request; }
  bool requestAdvices() const { return requestAdvices_; }
  void setRequestAdvices(bool request) { requestAdvices_ = request; }
  // 0 is refused, 1 asks no alternatives, 2 or more asks for alternatives.
  uint32_t maximumReturnedRoutes() const { return maximumReturnedRoutes_; }
  void setMaximumReturnedRoutes(uint32_t count) { maximumReturnedRoutes_ = count; }
  // The alternatives computed when two or more routes are asked.
  const std::optional<Alternatives>& alternativeRouteCalculations() const {
    return alternativeRouteCalculations_;
  }
  void setAlternativeRouteCalculations(std::optional<Alternatives> alternatives) {
    alternativeRouteCalculations_ = std::move(alternatives);
  }
  bool useLiveTraffic() const { return useLiveTraffic_; }
  void setUseLiveTraffic(bool use) { useLiveTraffic_ = use; }
  // Live traffic mode of routing; non-zero also selects traffic-aware default alternatives.
  int32_t trafficRoutingMode() const { return trafficRoutingMode_; }
  void setTrafficRoutingMode(int32_t mode) { trafficRoutingMode_ = mode; }
  // Extended route points carry elevations.
  bool requestExtendedRoutePointsInfo() const { return requestExtendedRoutePointsInfo_; }
  void setRequestExtendedRoutePointsInfo(bool request) {
    requestExtendedRoutePointsInfo_ = request;
  }
  bool downloadRouteCorridor() const { return downloadRouteCorridor_; }
  void setDownloadRouteCorridor(bool download) { downloadRouteCorridor_ = download; }
  // Metres.
  int32_t routeCorridorWidth() const { return routeCorridorWidth_; }
  void setRouteCorridorWidth(int32_t metres) { routeCorridorWidth_ = metres; }
  bool waitForCorridorDownload() const { return waitForCorridorDownload_; }
  void setWaitForCorridorDownload(bool wait) { waitForCorridorDownload_ = wait; }
  bool destinationIsPoint() const { return destinationIsPoint_; }
  void setDestinationIsPoint(bool isPoint) { destinationIsPoint_ = isPoint; }
  // Lets the engine drop alternatives too similar to another route.
  bool filterAlternatives() const { return filterAlternatives_; }
  void setFilterAlternatives(bool filter) { filterAlternatives_ = filter; }
  // Setting it sets maximumReturnedRoutes as well.
  uint32_t numberOfRoutes() const { return numberOfRoutes_; }
  void setNumberOfRoutes(uint32_t count);
  // Setting it sets alternativeRouteCalculations to the same list.
  const std::optional<Alternatives>& alternativeRoutesModes() const {
    return alternativeRoutesModes_;
  }
  void setAlternativeRoutesModes(std::optional<Alternatives> alternatives);

  std::string description() const;

 private:
  platform::Location startCoordinate_;
  platform::Location destinationCoordinate_;
  std::optional<ViaPoints> viaPoints_;
  TSRouteMode routeMode_ = TSRouteModeCarEfficient;
  TSRouteConnectionMode routeConnectionMode_ = TSRouteConnectionModeHybrid;
  bool shouldBeRendered_ = true;
  TSRouteRestrictions routeRestrictions_;
  bool requestCountryCodes_ = false;
  bool requestAdvices_ = true;
  uint32_t maximumReturnedRoutes_ = 1;
  std::optional<Alternatives> alternativeRouteCalculations_;
  bool useLiveTraffic_ = false;
  int32_t trafficRoutingMode_ = 0;
  bool requestExtendedRoutePointsInfo_ = false;
  bool downloadRouteCorridor_ = true;
  int32_t routeCorridorWidth_ = 2000;
  bool waitForCorridorDownload_ = false;
  bool destinationIsPoint_ = true;
  bool filterAlternatives_ = true;
  uint32_t numberOfRoutes_ = 0;
  std::optional<Alternatives> alternativeRoutesModes_;
};
