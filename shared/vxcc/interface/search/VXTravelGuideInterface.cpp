/*
 * Sets the travel-guide address. A non-null text replaces the stored server setting, then the
 * manager takes whatever address the settings now hold.
 */
#include "shared/vxcc/interface/search/VXTravelGuideInterface.h"

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/search/WikiTravelManager.h"
#include "shared/vxcc/state/VXEngineState.h"

void VX_SetWikiTravelURL(const char* url) {
  vxApiLog("VX_SetWikiTravelURL %s", vxApiText(url));
  tessara::WikiTravelManager* manager = VXEngineState::instance().travelGuideManager;
  if (manager == nullptr) {
    return;
  }
  if (url != nullptr) {
    ServerSettings::setWikiTravelUrl(url);
  }
  // A null url also reaches here and hands the manager the address already stored.
  manager->setWikiTravelUrl(ServerSettings::getWikiTravelUrl());
}
