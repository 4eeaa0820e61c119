#include "shared/vxcc/advice/TsAdvisorConfiguration.h"

// The configuration files are not read yet, so every load reports that nothing loaded
// and the advisor produces no advice.

bool TsAdvisorConfiguration::load(const std::string& folder) {
  folder_ = folder;
  return false;
}

bool TsAdvisorConfiguration::setTextToSpeechConfigPath(const std::string& folder) {
  textToSpeechFolder_ = folder;
  return !folder.empty();
}

bool TsAdvisorConfiguration::loadTextToSpeech() {
  return false;
}

bool TsAdvisorConfiguration::reloadAdvicePlaces(const std::string& /*path*/) {
  return false;
}
