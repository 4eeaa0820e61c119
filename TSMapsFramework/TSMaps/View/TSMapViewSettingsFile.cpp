// The JSON map settings file of a map view. The file is the host application's own, but it
// is read under a size bound and every value is converted defensively: a value of an
// unexpected form reads as 0, NO or an unknown text, never as an error.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapInternationalizationSettings.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "platform/json/JsonValue.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

// Far above any settings file; the bound keeps a wrong path from being read whole.
constexpr std::uintmax_t kMaxSettingsFileBytes = 1u << 20;

// The file's bytes, or none with the reason.
std::optional<std::string> readSettingsFile(const std::filesystem::path& path,
                                            std::string& problem) {
  std::error_code error;
  // Only a regular file: a pipe would block, a folder reads as nothing.
  if (!std::filesystem::is_regular_file(path, error)) {
    problem = "not a regular file";
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    problem = "file cannot be read";
    return std::nullopt;
  }
  if (size > kMaxSettingsFileBytes) {
    problem = "file too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad() || !in.is_open()) {
    problem = "file cannot be read";
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

const platform::PlistValue* memberOf(const platform::PlistDictionary* object,
                                     std::string_view key) {
  if (object == nullptr) {
    return nullptr;
  }
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &found->second;
}

// A number, a boolean, or a text that reads whole as a finite decimal number; else 0.
double numberOf(const platform::PlistValue* value) {
  if (value == nullptr) {
    return 0.0;
  }
  if (const auto* flag = value->get<bool>()) {
    return *flag ? 1.0 : 0.0;
  }
  if (const auto* integer = value->get<std::int64_t>()) {
    return static_cast<double>(*integer);
  }
  if (const auto* real = value->get<double>()) {
    return *real;
  }
  if (const auto* text = value->get<std::string>()) {
    double number = 0.0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    if (error == std::errc() && stop == end && std::isfinite(number)) {
      return number;
    }
  }
  return 0.0;
}

bool flagOf(const platform::PlistValue* value) {
  return numberOf(value) != 0.0;
}

int integerOf(const platform::PlistValue* value) {
  return saturatingTruncate(numberOf(value));
}

std::optional<std::string> textOf(const platform::PlistValue* value) {
  if (value == nullptr || value->get<std::string>() == nullptr) {
    return std::nullopt;
  }
  return *value->get<std::string>();
}

// Every field from the object; what it leaves out reads as 0, NO or an unknown language.
std::shared_ptr<TSMapInternationalizationSettings> internationalizationFrom(
    const platform::PlistDictionary* object) {
  auto settings = TSMapInternationalizationSettings::mapInternationalization();
  settings->setPrimaryInternationalLanguage(static_cast<int>(
      TSAPIUtils::languageForTSMapLanguageString(textOf(memberOf(object, "primaryLang")))));
  settings->setFallbackInternationalLanguage(static_cast<int>(
      TSAPIUtils::languageForTSMapLanguageString(textOf(memberOf(object, "fallbackLang")))));
  settings->setPrimaryOption(integerOf(memberOf(object, "firstLabel")));
  settings->setFallbackOption(integerOf(memberOf(object, "secondaryLabel")));
  settings->setShowBothOptions(integerOf(memberOf(object, "combinedLabels")) == 2);
  settings->setBackupToTransliterated(flagOf(memberOf(object, "translitBackup")));
  return settings;
}

}  // namespace

void TSMapView::applySettingsFromFileAtPath(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    return;
  }
  std::string problem;
  const std::optional<std::string> text = readSettingsFile(path, problem);
  std::optional<platform::PlistValue> root;
  if (text) {
    root = platform::parseJson(*text, &problem);
  }
  const platform::PlistDictionary* object = root ? root->get<platform::PlistDictionary>() : nullptr;
  if (root && object == nullptr) {
    problem = "the root is not an object";
  }
  if (object == nullptr) {
    tsLog(TSLogLevelError, "TSMapsInitSettings JSON parsing error: %s", problem.c_str());
    return;
  }
  settings_->setShowBicycleLanes(flagOf(memberOf(object, "bicycleLanes")));
  settings_->setShowOneWays(flagOf(memberOf(object, "onewayArrows")));
  settings_->setPoiDisplayingOption(static_cast<int>(
      TSAPIUtils::poiDisplayingOptionForOption(integerOf(memberOf(object, "pois")))));
  const platform::PlistValue* languages = memberOf(object, "i18n");
  settings_->setMapInternationalization(internationalizationFrom(
      languages == nullptr ? nullptr : languages->get<platform::PlistDictionary>()));
  setMapStyle(*TSAPIUtils::mapViewStyleForName(
      textOf(memberOf(object, "styleName")).value_or(std::string())));
}
