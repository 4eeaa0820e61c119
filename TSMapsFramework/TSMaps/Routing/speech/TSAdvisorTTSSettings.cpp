/*
 * The factory returns a new instance each call; only the default rate depends on the major system
 * version.
 */
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorTTSSettings.h"

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"

std::shared_ptr<TSAdvisorTTSSettings> TSAdvisorTTSSettings::advisorTTSSettings() {
  return std::make_shared<TSAdvisorTTSSettings>();
}

TSAdvisorTTSSettings::TSAdvisorTTSSettings()
    : rate_(TSUtils::majorSystemVersion() == 7 ? 0.17f : 0.07f) {}
