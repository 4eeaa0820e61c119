// Routes along tracks: along a list of locations, and the output bits such requests ask.
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/route/TSRouteSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "shared/vxcc/interface/navigation/VXTracksInterface.h"

namespace {

// The track requests' render flag.
constexpr int kRenderTrackRoute = 1;

}  // namespace

// Each location becomes a track point in list order, with altitude used as elevation. Unlike
// calculateRoute, the output bits here may lack the route bit.
void TSRoutingService::calculateRouteWithSettings(
    const TSRouteSettings& settings, const std::vector<platform::Location>& customLocations) {
  std::vector<VXTracksPoint> points;
  points.reserve(customLocations.size());
  for (const platform::Location& location : customLocations) {
    VXTracksPoint point;
    point.latitude = location.latitude;
    point.longitude = location.longitude;
    point.elevation = location.altitude;
    points.push_back(std::move(point));
  }
  VX_CreateRouteFromGpsPoints(points, TSUtils::getVXRouteMode(settings.routeMode()),
                              routeOutputForSettings(settings), kRenderTrackRoute);
}

// Advice implies the route bit, rendering alone asks for only the route, and neither gives 0
// before the extras. Example: advice off, rendered, extended points on gives 1|16 = 17.
int TSRoutingService::routeOutputForSettings(const TSRouteSettings& settings) {
  int bits = 0;
  if (settings.requestAdvices()) {
    bits = kRouteOutputRoute | kRouteOutputAdvice;
  } else if (settings.shouldBeRendered()) {
    bits = kRouteOutputRoute;
  }
  if (settings.requestCountryCodes()) {
    bits |= kRouteOutputCountryCodes;
  }
  if (settings.requestExtendedRoutePointsInfo()) {
    bits |= kRouteOutputExtendedPoints;
  }
  return bits;
}
