#include "shared/vxcc/advice/TsAdvisor.h"

#include <algorithm>
#include <unordered_map>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"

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
  return ensureConfiguration().setTextToSpeechFolder(folder);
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
  return configuration != nullptr && configuration->loadAdvicePlaces(path);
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

void TsAdvisor::updateAdviceOnRoute(int32_t /*x*/, int32_t /*y*/) {}

int32_t TsAdvisor::updateAdviceAtLocation(int32_t /*x*/, int32_t /*y*/) {
  return 0;
}

void TsAdvisor::checkSpeedOnRoute(double /*speed*/, const std::shared_ptr<RouteItem>& /*item*/,
                                  int32_t /*replacingLimit*/) {}

void TsAdvisor::checkSpeedInFreeDrive(double /*speed*/, const SegmentForMatching& /*segment*/,
                                      int32_t /*replacingLimit*/) {}

void TsAdvisor::saySpeedLimit(int32_t /*kind*/, int32_t /*value*/) {}

std::string TsAdvisor::formatDistanceForDisplay(int32_t /*metres*/) const {
  return {};
}

void TsAdvisor::generateAdviceForRoute(CRoute* /*route*/, bool /*notify*/) {}

void TsAdvisor::resetAdvice() {
  std::lock_guard guard(mutex);
  currentAdvice.reset();
  nextAdvice.reset();
  std::vector<std::shared_ptr<TsAdvice>>().swap(adviceList);
}

float TsAdvisor::getSpeedLimitKmh(uint32_t storedLimit, std::string_view countryCode) const {
  constexpr float kKmPerMile = 1.6093f;
  const auto limit = static_cast<float>(storedLimit & 0xFFu);
  const bool miles =
      std::find(mileCountries.begin(), mileCountries.end(), countryCode) != mileCountries.end();
  return miles ? limit * kKmPerMile : limit;
}

float TsAdvisor::getSegmentSpeedLimitKmh(const SegmentForMatching& segment) const {
  return getSpeedLimitKmh(segment.speedLimitCode, CountryCodeTable::codeOf(segment.countryCode));
}

void TsAdvisor::clearNavigationFlag() {
  lastSpeedWarningTime = 0;
}

void TsAdvisor::onRouteAcknowledged() {
  adviceEnabled = true;
  destinationReached = false;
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
