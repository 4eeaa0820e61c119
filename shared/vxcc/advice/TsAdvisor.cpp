#include "shared/vxcc/advice/TsAdvisor.h"

#include <unordered_map>

bool TsAdvisor::setConfigurationPath(const std::string& folder) {
  return loadConfiguration(folder);
}

bool TsAdvisor::loadConfiguration(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  configPath = folder;
  configuration = std::make_shared<TsAdvisorConfiguration>();
  configLoaded = configuration->load(folder);
  configuration->setMeasurementUnit(measurementUnit);
  adviceEnabled = true;
  return configLoaded;
}

bool TsAdvisor::setTextToSpeechConfigPath(const std::string& folder) {
  return ensureConfiguration().setTextToSpeechConfigPath(folder);
}

bool TsAdvisor::setTextToSpeech(bool on) {
  TsAdvisorConfiguration& config = ensureConfiguration();
  if (on) {
    configLoaded = config.loadTextToSpeech();
    adviceEnabled = true;
    if (!configLoaded) {
      return false;
    }
  } else if (!loadConfiguration(configPath)) {
    return false;
  }
  textToSpeech = on;
  return true;
}

bool TsAdvisor::reloadAdvicePlaces(const std::string& path) {
  return configuration != nullptr && configuration->reloadAdvicePlaces(path);
}

void TsAdvisor::setLanguage(const std::string& code) {
  language = code;
  englishUS = code == "en_us";
}

void TsAdvisor::setMeasurementUnit(int32_t unit) {
  measurementUnit = unit;
  if (configuration != nullptr) {
    configuration->setMeasurementUnit(unit);
  }
}

TsAdvisorConfiguration& TsAdvisor::ensureConfiguration() {
  if (configuration == nullptr) {
    configuration = std::make_shared<TsAdvisorConfiguration>();
  }
  return *configuration;
}

std::shared_ptr<TsAdvisor> currentAdvisor() {
  // Every thread shares the advisor of key 0. Never destroyed,
  // so exit-time code still finds the advisor.
  static constexpr int kSharedKey = 0;
  static auto* registryMutex = new std::mutex();
  static auto* registry = new std::unordered_map<int, std::shared_ptr<TsAdvisor>>();
  std::lock_guard guard(*registryMutex);
  std::shared_ptr<TsAdvisor>& advisor = (*registry)[kSharedKey];
  if (advisor == nullptr) {
    advisor = std::make_shared<TsAdvisor>();
  }
  return advisor;
}
