/*
 * Carries the host's network settings to the parts that use them. The online flag goes to the HTTP
 * manager, floating-car data and the route manager. Request parameters and proxies go to
 * ServerSettings. The map base address, missing-metadata logging and the need-online delay are
 * read from, or given to, map access and its tile downloader.
 */
#include "shared/vxcc/interface/data/VXNetworkInterface.h"

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/state/VXEngineState.h"

void VX_SetOnLine(int online) {
  vxApiLog("VX_SetOnLine %d", online);
  // The HTTP manager and the route manager treat any nonzero value as online, while FCD_SetOnline
  // receives the raw integer.
  tessara::HTTP::HttpManager::getInstance().setOnline(online != 0);
  FCD_SetOnline(online);
  VXEngineState& state = VXEngineState::instance();
  if (state.routeManager != nullptr) {
    state.routeManager->setOnline(online != 0);
  }
}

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

const char* VX_GetMapBaseURL() {
  vxApiLog("VX_GetMapBaseURL");
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  // With no map access the answer is a literal empty string, never null.
  return mapAccess != nullptr ? mapAccess->serverBase().c_str() : "";
}

void VX_logUndefinedMetadata(int on) {
  vxApiLog("VX_logUndefinedMetadata %d", on);
  TileDownloader::setLogUndefinedMetadata(on != 0);
}

void VX_SetNeedOnlineConnectionDelay(int seconds) {
  vxApiLog("VX_SetNeedOnlineConnectionDelay %d", seconds);
  MapAccess* mapAccess = VXEngineState::instance().mapAccess;
  if (mapAccess == nullptr) {
    return;
  }
  // Negative delays become 0 before the unsigned conversion, so -5 gives 0 rather than a huge
  // delay.
  mapAccess->tileDownloader().setNeedOnlineDelay(seconds > 0 ? static_cast<uint32_t>(seconds) : 0);
}
