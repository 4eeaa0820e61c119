#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

// The loaders come with the readers of the configuration files; until then nothing loads.

bool TsAdvisorConfiguration::load(const std::string& folder) {
  configFolder_ = folder;
  return false;
}

bool TsAdvisorConfiguration::setTextToSpeechFolder(const std::string& /*folder*/) {
  return false;
}

bool TsAdvisorConfiguration::loadTextToSpeech() {
  return false;
}

bool TsAdvisorConfiguration::loadAdvicePlaces(const std::string& /*folder*/) {
  return false;
}

void TsAdvisorConfiguration::setMeasurementUnit(int32_t unit) {
  measurementUnit_ = unit;
  imperial_ = unit == 3 || unit == 4;
}

const std::string* TsAdvisorConfiguration::getValue(std::string_view key) const {
  const auto found = dictionary_.find(key);
  return found == dictionary_.end() ? nullptr : &found->second;
}

const std::string* TsAdvisorConfiguration::getNumberPattern(std::string_view key) const {
  const auto found = numberPatterns_.find(key);
  return found == numberPatterns_.end() ? nullptr : &found->second;
}

std::optional<std::array<int32_t, 3>> TsAdvisorConfiguration::getAdvicePlaces(
    int32_t /*adviceType*/, int32_t /*roadCategory*/, bool /*urban*/) const {
  return std::nullopt;
}

std::optional<std::string_view> TsAdvisorConfiguration::referenceStreetWord(
    std::string_view country, std::string_view prefix) const {
  const auto entry = referenceStreetNames_.find(country);
  if (entry == referenceStreetNames_.end()) {
    return std::string_view();
  }
  const auto word = entry->second.find(prefix);
  if (word == entry->second.end()) {
    return std::nullopt;
  }
  return std::string_view(word->second);
}
