/*
 * Echoes the request's route profile as names, together with 0/1 switches for the profile's
 * options.
 */
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

void CRouteAsJson::writeProfileEcho(const CRoute& route, Json::Value& target) const {
  const SRouteProfile& profile = route.input.routeProfile;
  target["routeMode"] = getRouteProfileName(profile.profile);
  target["routeOption"] = getRouteOptionName(profile.option);
  target["OSM+"] = getSpeedKindName(profile.speedKind);
  target["vxRouteProfile"] = getRouteModeName(profile.toRouteMode());
  // The avoid flags are inverted, so 1 means the road kind is allowed and 0 means it is avoided.
  // The use flags below map directly, with 1 meaning in use.
  target["toll"] = profile.avoidTollRoads ? 0 : 1;
  target["highways"] = profile.avoidHighways ? 0 : 1;
  target["ferrylines"] = profile.avoidFerryLines ? 0 : 1;
  target["liveTraffic"] = profile.useLiveTraffic ? 1 : 0;
  target["liveTrafficETA"] = profile.useLiveTrafficETA ? 1 : 0;
  target["incidents"] = profile.useIncidents ? 1 : 0;
  target["slopes"] = profile.useSlopes ? 1 : 0;
  target["bicycleWalk"] = profile.avoidBicycleWalk ? 0 : 1;
  target["bicycleCarry"] = profile.avoidBicycleCarry ? 0 : 1;
}
