/*
 * Builds a log line holding only the route mode and live traffic flag of one alternative.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSRouteAlternativeSettings.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSRouteAlternativeSettings::description() const {
  return tsFormat("TSRouteAlternativeSettings. RouteMode:%ld, UseLiveTraffic:%d",
                  static_cast<long>(routeMode_), useLiveTraffic_);
}
