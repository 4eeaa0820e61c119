/*
 * Builds the engine's route request options from route settings. These cover restriction and
 * traffic flags, the corridor and rendering switches, the number and kind of alternatives, and the
 * via points.
 */
#include "TSMapsFramework/TSMaps/Routing/TSRouteRequestOptions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"

namespace {

// The engine's alternatives kinds.
constexpr int32_t kNoAlternatives = 0;
constexpr int32_t kDefaultAlternatives = 1;
constexpr int32_t kCustomAlternatives = 2;
constexpr int32_t kDefaultAlternativesWithTraffic = 3;

VXRouteFlags routeFlags(const TSRouteRestrictions& restrictions, bool useLiveTraffic,
                        bool useSlopes) {
  VXRouteFlags flags;
  flags.avoidTollRoads = restrictions.avoidTollRoads;
  flags.avoidHighways = restrictions.avoidHighways;
  flags.avoidFerryLines = restrictions.avoidFerryLines;
  flags.useLiveTraffic = useLiveTraffic;
  // Live traffic turns on both the traffic routing flag and the traffic-based arrival time.
  flags.useLiveTrafficETA = useLiveTraffic;
  flags.useSlopes = useSlopes;
  flags.avoidBicycleWalk = restrictions.avoidBicycleWalk;
  flags.avoidBicycleCarry = restrictions.avoidBicycleCarry;
  return flags;
}

std::vector<VXAlternateRouteMode> alternateRouteModes(
    const TSRouteSettings::Alternatives& alternatives) {
  std::vector<VXAlternateRouteMode> modes;
  for (const auto& alternative : alternatives) {
    // Null entries are skipped, so the mode list can be shorter than the settings' list.
    if (alternative == nullptr) {
      continue;
    }
    VXAlternateRouteMode mode;
    mode.routeMode = TSUtils::getVXRouteMode(alternative->routeMode());
    mode.routeCount = alternative->numberOfRoutes();
    mode.flags = routeFlags(alternative->routeRestrictions(), alternative->useLiveTraffic(),
                            alternative->useSlopes());
    modes.push_back(mode);
  }
  return modes;
}

}  // namespace

VXRouteRequestOptions tsRouteRequestOptions(const TSRouteSettings& settings, bool hasMapView) {
  VXRouteRequestOptions options;
  options.corridorWidth = static_cast<float>(settings.routeCorridorWidth());
  options.requestSwitches = {settings.downloadRouteCorridor(), settings.waitForCorridorDownload(),
                             settings.destinationIsPoint(),
                             settings.shouldBeRendered() && hasMapView};
  // Slopes are never asked for the main route; only custom alternatives pass their own setting.
  options.routeFlags = routeFlags(settings.routeRestrictions(), settings.useLiveTraffic(), false);

  const uint32_t routes = settings.maximumReturnedRoutes();
  // E.g. 0 or 1 routes both ask for one route with no alternatives; 3 routes give a count of 3.
  if (routes < 2) {
    options.alternativesKind = kNoAlternatives;
    options.alternativesCount = 1;
  } else {
    // The engine counts in a signed 32-bit number.
    options.alternativesCount =
        static_cast<int32_t>(std::min<uint32_t>(routes, std::numeric_limits<int32_t>::max()));
    const auto& alternatives = settings.alternativeRouteCalculations();
    // An empty alternatives list counts as none and falls back to the default kinds.
    if (alternatives.has_value() && !alternatives->empty()) {
      options.alternativesKind = kCustomAlternatives;
      options.alternativeModes = alternateRouteModes(*alternatives);
      options.alternativesFlag = settings.filterAlternatives();
    } else {
      // Any non-zero traffic routing mode picks the default kind with traffic.
      options.alternativesKind = settings.trafficRoutingMode() != 0
                                     ? kDefaultAlternativesWithTraffic
                                     : kDefaultAlternatives;
    }
  }
  // Via points are converted only when the settings hold a list.
  if (settings.viaPoints().has_value()) {
    options.viaPoints = TSUtils::vxViaPointList(*settings.viaPoints());
  }
  return options;
}
