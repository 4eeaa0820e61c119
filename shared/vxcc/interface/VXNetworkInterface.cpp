/*
 * Logs and forwards the network calls. The online flag is read from the HTTP manager singleton,
 * and request parameters and proxy settings go to the static ServerSettings functions, whose
 * answers are returned unchanged.
 */
#include "shared/vxcc/interface/VXNetworkInterface.h"

#include "shared/vxcc/base/VXApiLog.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"

bool VX_GetOnLine() {
  vxApiLog("VX_GetOnLine");
  return tessara::HTTP::HttpManager::getInstance().isOnline();
}

void VX_SetRequestParameters(const std::map<std::string, std::string>& parameters) {
  vxApiLog("VX_SetRequestParameters count=%ld", static_cast<long>(parameters.size()));
  ServerSettings::setRequestParameters(parameters);
}

bool VX_SetProxy(const VXConnectionProxy& proxy) {
  vxApiLog("VX_SetProxy");
  return ServerSettings::setProxy(proxy);
}

bool VX_EnableProxy(int kind, int on) {
  vxApiLog("VX_SetProxy %d %d", kind, on);
  return ServerSettings::enableProxy(kind, on);
}
