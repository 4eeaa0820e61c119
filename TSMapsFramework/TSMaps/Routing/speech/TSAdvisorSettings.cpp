/*
 * Builds default advisor settings from the kit's resource bundle, and compares and prints them.
 */
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSResourceBundle.h"

std::shared_ptr<TSAdvisorSettings> TSAdvisorSettings::advisorSettings() {
  return std::make_shared<TSAdvisorSettings>();
}

TSAdvisorSettings::TSAdvisorSettings() {
  const auto bundle = openKitResourceBundle();
  // Without a bundle, or without the folder in it, both paths stay empty while the voice, language
  // and type keep their defaults.
  const auto folder = bundle ? bundle->pathForResource("AdvisorConfigs") : std::nullopt;
  if (folder) {
    configPath_ = folder->string();
    resourcesPath_ = (*folder / "Languages").string();
  }
}

bool TSAdvisorSettings::operator==(const TSAdvisorSettings& other) const {
  return resourcesPath_ == other.resourcesPath_ && advisorVoice_ == other.advisorVoice_;
}

std::string TSAdvisorSettings::description() const {
  // An empty resources path prints as (null).
  return tsFormat("TSAdvisorSettings resourcesPath: %s advisorVoice: %s\n",
                  resourcesPath_ ? resourcesPath_->c_str() : "(null)", advisorVoice_.c_str());
}
