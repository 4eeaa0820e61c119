/*
 * Describes one kind of alternative route a request asks for: its route mode, how many routes of
 * it, whether live traffic and slopes count, and which roads to avoid. Route requests keep these
 * in lists of shared_ptr.
 */
#pragma once

#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/route/TSRouteRestrictions.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteTypes.h"

// One kind of alternative route of a request.
class TSRouteAlternativeSettings {
 public:
  static std::shared_ptr<TSRouteAlternativeSettings> routeAlternativeSettings() {
    return std::make_shared<TSRouteAlternativeSettings>();
  }

  TSRouteMode routeMode() const { return routeMode_; }
  void setRouteMode(TSRouteMode mode) { routeMode_ = mode; }
  // How many routes of this kind.
  int32_t numberOfRoutes() const { return numberOfRoutes_; }
  void setNumberOfRoutes(int32_t count) { numberOfRoutes_ = count; }
  bool useLiveTraffic() const { return useLiveTraffic_; }
  void setUseLiveTraffic(bool use) { useLiveTraffic_ = use; }
  bool useSlopes() const { return useSlopes_; }
  void setUseSlopes(bool use) { useSlopes_ = use; }
  const TSRouteRestrictions& routeRestrictions() const { return routeRestrictions_; }
  // The restrictions are a small struct of flags and are copied in whole.
  void setRouteRestrictions(TSRouteRestrictions restrictions) { routeRestrictions_ = restrictions; }

  std::string description() const;

 private:
  TSRouteMode routeMode_ = TSRouteModeCarFastest;
  // By default one route of this kind is asked for, in fast car mode.
  int32_t numberOfRoutes_ = 1;
  bool useLiveTraffic_ = false;
  bool useSlopes_ = false;
  TSRouteRestrictions routeRestrictions_;
};
