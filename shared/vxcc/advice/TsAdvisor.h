#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/advice/TsAdvisorConfiguration.h"

class RouteManager;

// The engine's navigation advisor and the settings the flat interface gives it. The
// settings are applied on the interface thread without the advisor's mutex; advancing
// along a route takes the mutex.
class TsAdvisor {
 public:
  static constexpr int32_t kMetres = 2;

  TsAdvisor() = default;
  TsAdvisor(const TsAdvisor&) = delete;
  TsAdvisor& operator=(const TsAdvisor&) = delete;

  // False for an empty folder. Otherwise a new configuration is loaded from the folder,
  // takes the measurement unit and switches advice on; answers whether it loaded.
  bool setConfigurationPath(const std::string& folder);
  bool loadConfiguration(const std::string& folder);
  bool setTextToSpeechConfigPath(const std::string& folder);
  // On loads the text-to-speech configuration, off reloads the sound files of
  // configPath; a failed load answers false and keeps the mode.
  bool setTextToSpeech(bool on);
  bool reloadAdvicePlaces(const std::string& path);
  // Also sets englishUS exactly for "en_us".
  void setLanguage(const std::string& language);
  void setMeasurementUnit(int32_t unit);

  std::string configPath;
  bool configLoaded = false;
  // Set by the routing thread for each route computed with its own folder; the crossing
  // analysis reads it on the matcher's thread.
  std::atomic<bool> simplifiedDestination{false};
  bool textToSpeech = false;
  std::shared_ptr<TsAdvisorConfiguration> configuration;
  bool adviceEnabled = false;
  int32_t measurementUnit = kMetres;
  bool adviceListComplete = false;
  RouteManager* routeManager = nullptr;
  std::array<bool, 3> optionFlags{false, false, false};
  bool englishUS = false;
  std::string language = "en_us";
  std::mutex mutex;

 private:
  TsAdvisorConfiguration& ensureConfiguration();
};

// The one advisor every engine thread shares, created on first use.
std::shared_ptr<TsAdvisor> currentAdvisor();
