#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSHelper.h"

// The advisor configuration the routing service hands to the engine: where the advice
// configuration files are, the language folder, the language of spoken texts and whether
// advice comes as recorded sound files (type 0) or as text to speak (type 1).
class TSAdvisorSettings {
 public:
  static std::shared_ptr<TSAdvisorSettings> advisorSettings();
  // The bundle's "AdvisorConfigs" folder and its "Languages" folder (both absent without
  // the folder), voice "en_us", language 3, type 0.
  TSAdvisorSettings();
  virtual ~TSAdvisorSettings() = default;

  const std::optional<std::string>& configPath() const { return configPath_; }
  void setConfigPath(std::optional<std::string> path) { configPath_ = std::move(path); }
  const std::optional<std::string>& resourcesPath() const { return resourcesPath_; }
  void setResourcesPath(std::optional<std::string> path) { resourcesPath_ = std::move(path); }
  const std::string& advisorVoice() const { return advisorVoice_; }
  void setAdvisorVoice(std::string voice) { advisorVoice_ = std::move(voice); }
  TSTTSLanguage language() const { return language_; }
  void setLanguage(TSTTSLanguage language) { language_ = language; }
  std::int32_t advisorType() const { return advisorType_; }
  void setAdvisorType(std::int32_t type) { advisorType_ = type; }

  // Equal when the resources path and the voice are: the language, the type and the
  // configuration path do not count.
  bool operator==(const TSAdvisorSettings& other) const;
  std::string description() const;

 private:
  std::optional<std::string> configPath_;
  std::optional<std::string> resourcesPath_;
  std::string advisorVoice_ = "en_us";
  TSTTSLanguage language_ = 3;
  std::int32_t advisorType_ = 0;
};
