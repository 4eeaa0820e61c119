/*
 * Assembles the route server's address prefix in this order: base, an optional server name, the
 * service, the version and the language. It then adds the server settings' request parameters.
 */
#include "shared/vxcc/router/server/RouteServerUrl.h"

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/router/server/RequestKind.h"

std::string buildRouteServerUrl(const std::string& base, const std::string& name,
                                const std::string& version, const std::string& language,
                                int32_t kind) {
  std::string url = base;
  // Example: base "h", name "x", version "2", language "en" and kind kRoute, with no settings
  // parameters, give "h/tor/x/calcroute/json/2/en/?".
  if (url.empty() || url.find("calcroute") != std::string::npos || version.empty() ||
      language.empty()) {
    return url;
  }
  if (url.back() != '/')
    url += '/';
  if (!name.empty())
    url += "tor/" + name + "/";
  if (kind == RequestKind::kDriveHull) {
    url += "DriveHull/";
  } else if (kind == RequestKind::kRoute) {
    url += "calcroute/";
  }
  url += "json/" + version + "/" + language + "/?";
  const std::string parameters = ServerSettings::getRequestParameters();
  // The trailing "&" lets the caller append its query directly.
  if (!parameters.empty())
    url += parameters + "&";
  return url;
}
