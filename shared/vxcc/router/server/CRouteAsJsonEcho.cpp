/*
 * Fills root["echo"] with the engine build number and the current map version, which is 0 when no
 * MapAccess instance exists. The message is added only when it is not empty.
 */
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionList.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"

void CRouteAsJson::writeEcho(const std::string& message, Json::Value& root) const {
  Json::Value& echo = root["echo"];
  echo["buildNumber"] = static_cast<Json::Int>(getEngineBuildNumber());
  const MapAccess* mapAccess = MapAccess::getInstance();
  echo["mapVersion"] = static_cast<Json::UInt>(mapAccess ? mapAccess->currentVersion() : 0);
  if (!message.empty())
    echo["message"] = message;
}
