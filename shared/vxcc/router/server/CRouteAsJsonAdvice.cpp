#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

void CRouteAsJson::writeAdvice(const CRoute& /*route*/, Json::Value& target) const {
  // With its configuration the advisor would add the route's advice here, but it writes
  // nothing into answers, so the member stays null.
  if (currentAdvisor()->configLoaded)
    return;
  target["error"] = "Advisor not configured: missing configuration files?";
}
