/*
 * The settings side of the advisor. Each setting that changes the configuration takes
 * settingsMutex_, copies the published configuration through nextConfiguration, changes the copy
 * and then publishes it whole. A reader that took an earlier handle therefore keeps a
 * configuration that does not change under it. loadSoundFiles is the shared body of
 * setConfigurationPath, loadConfiguration and switching text-to-speech off. currentAdvisor gives
 * every caller the same advisor.
 */
#include "shared/vxcc/advice/TsAdvisor.h"

#include <algorithm>
#include <unordered_map>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

// The kit names American English by its locale ("en-US"), the configuration folders by
// their voice ("en_us").
bool isAmericanEnglish(std::string code) {
  // Once hyphens become underscores, "en-US", "en_us" and "en-us" all compare equal, since case is
  // ignored.
  std::replace(code.begin(), code.end(), '-', '_');
  return equalIgnoringCase(code, "en_us");
}

}  // namespace

bool TsAdvisor::setConfigurationPath(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  // The path is stored before the load, so it stays even when the load fails;
  // setTextToSpeech(false) later reloads from it.
  std::lock_guard guard(settingsMutex_);
  configPath_.store(folder);
  return loadSoundFiles(folder);
}

bool TsAdvisor::loadConfiguration(const std::string& folder) {
  std::lock_guard guard(settingsMutex_);
  return loadSoundFiles(folder);
}

bool TsAdvisor::loadSoundFiles(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  // The new configuration is published even when the load failed, with configLoaded false;
  // adviceEnabled becomes true either way.
  const std::shared_ptr<TsAdvisorConfiguration> next = nextConfiguration();
  const bool loaded = next->load(folder);
  configuration.store(next);
  configLoaded = loaded;
  adviceEnabled = true;
  return loaded;
}

bool TsAdvisor::setTextToSpeechConfigPath(const std::string& folder) {
  std::lock_guard guard(settingsMutex_);
  const std::shared_ptr<TsAdvisorConfiguration> next = nextConfiguration();
  // A refused folder returns before anything is published, so the copy is dropped and the current
  // configuration stays.
  if (!next->setTextToSpeechFolder(folder)) {
    return false;
  }
  configuration.store(next);
  return true;
}

bool TsAdvisor::setTextToSpeech(bool on) {
  std::lock_guard guard(settingsMutex_);
  if (on) {
    const std::shared_ptr<TsAdvisorConfiguration> next = nextConfiguration();
    const bool loaded = next->loadTextToSpeech();
    configuration.store(next);
    configLoaded = loaded;
    adviceEnabled = true;
    // On failure the textToSpeech flag keeps its old value, but the failed configuration is
    // already published and configLoaded is false.
    if (!loaded) {
      return false;
    }
  } else if (!loadSoundFiles(configPath_.load())) {
    return false;
  }
  textToSpeech = on;
  return true;
}

bool TsAdvisor::reloadAdvicePlaces(const std::string& folder) {
  std::lock_guard guard(settingsMutex_);
  // Without a published configuration there is nothing to reload into, so it answers false without
  // building a copy.
  if (configuration.load() == nullptr) {
    return false;
  }
  const std::shared_ptr<TsAdvisorConfiguration> next = nextConfiguration();
  const bool loaded = next->loadAdvicePlaces(folder);
  configuration.store(next);
  return loaded;
}

void TsAdvisor::setLanguage(const std::string& code) {
  language.store(code);
  englishUS = isAmericanEnglish(code);
}

void TsAdvisor::setMeasurementUnit(int32_t unit) {
  std::lock_guard guard(settingsMutex_);
  measurementUnit = unit;
  // The unit is republished only when a configuration exists. Before the first load, the unit
  // waits in measurementUnit and nextConfiguration applies it then.
  if (configuration.load() != nullptr) {
    configuration.store(nextConfiguration());
  }
}

AdviceVoice TsAdvisor::voice() const {
  // Each field is read on its own, so the voice is a snapshot of the modes at roughly this moment.
  return AdviceVoice{configuration.load(), textToSpeech, englishUS, adviceListComplete,
                     locationMode};
}

std::shared_ptr<TsAdvisorConfiguration> TsAdvisor::nextConfiguration() const {
  const std::shared_ptr<TsAdvisorConfiguration> current = configuration.load();
  // Copying the current configuration carries over every folder and file that the caller's change
  // does not touch.
  auto next = current != nullptr ? std::make_shared<TsAdvisorConfiguration>(*current)
                                 : std::make_shared<TsAdvisorConfiguration>();
  next->setResourcesFolder(resourcesPath.load());
  next->setMeasurementUnit(measurementUnit);
  return next;
}

std::shared_ptr<TsAdvisor> currentAdvisor() {
  // Every thread shares the advisor of key 0. Never destroyed,
  // so exit-time code still finds the advisor.
  static constexpr int kSharedKey = 0;
  // Both objects are allocated and never deleted, so they outlive static destruction at exit.
  static auto* registryMutex = new std::mutex();
  static auto* registry = new std::unordered_map<int, std::shared_ptr<TsAdvisor>>();
  std::lock_guard guard(*registryMutex);
  // On the first call operator[] creates an empty slot, which is then filled below.
  std::shared_ptr<TsAdvisor>& advisor = (*registry)[kSharedKey];
  if (advisor == nullptr) {
    advisor = std::make_shared<TsAdvisor>();
  }
  return advisor;
}
