#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

class CRoute;
class RouteItem;
class RouteManager;
class SegmentForMatching;
class TsAdvice;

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

  // Advice along a followed route. The advice generator that fills currentAdvice,
  // nextAdvice and adviceList does not exist yet: these are called where the matcher and
  // the flat interface need them and give no advice, no warning and no text.
  void updateAdviceOnRoute(int32_t x, int32_t y);
  // The advance result: 1 when the advice is new or must be repeated, else 0.
  int32_t updateAdviceAtLocation(int32_t x, int32_t y);
  // Speeds in metres per second; a replacing limit of 0 keeps the road's own.
  void checkSpeedOnRoute(double speed, const std::shared_ptr<RouteItem>& item,
                         int32_t replacingLimit);
  void checkSpeedInFreeDrive(double speed, const SegmentForMatching& segment,
                             int32_t replacingLimit);
  void saySpeedLimit(int32_t kind, int32_t value);
  // The distance as display text in the measurement unit.
  std::string formatDistanceForDisplay(int32_t metres) const;
  void generateAdviceForRoute(CRoute* route, bool notify);
  // Drops the current and next advice and the advice list.
  void resetAdvice();

  // A road's speed limit in km/h from its stored limit byte (the low 8 bits; 0 for none)
  // and its country's two-letter code: the mileCountries store miles per hour. A route
  // item passes its speed limit and country code.
  float getSpeedLimitKmh(uint32_t storedLimit, std::string_view countryCode) const;
  // The same for a matched segment, whose country is a number of the country code table.
  float getSegmentSpeedLimitKmh(const SegmentForMatching& segment) const;
  // Navigation ended: the next speed warning may be spoken at once.
  void clearNavigationFlag();
  // A new route is followed: advice is given again and its destination is not reached.
  void onRouteAcknowledged();

  std::string configPath;
  bool configLoaded = false;
  // Set by the routing thread for each route computed with its own folder; the crossing
  // analysis reads it on the matcher's thread.
  std::atomic<bool> simplifiedDestination{false};
  bool textToSpeech = false;
  std::shared_ptr<TsAdvisorConfiguration> configuration;
  // Written by the settings, by advancing along a route and when a route is acknowledged,
  // each on its own thread.
  std::atomic<bool> adviceEnabled{false};
  // Set when the final advice becomes current; route following reads it.
  std::atomic<bool> destinationReached{false};
  // Under mutex.
  std::shared_ptr<TsAdvice> currentAdvice;
  std::shared_ptr<TsAdvice> nextAdvice;
  std::vector<std::shared_ptr<TsAdvice>> adviceList;
  // Metres per second above the limit before a speed warning; -1 switches warnings off
  // there. Set by the flat interface while the matcher thread checks speeds.
  std::atomic<double> speedToleranceInCity{0.0};
  std::atomic<double> speedToleranceOutsideCity{0.0};
  // Wall-clock seconds of the last spoken speed warning; 0 for none yet.
  std::atomic<int32_t> lastSpeedWarningTime{0};
  // Countries whose stored speed limits are miles per hour.
  const std::vector<std::string> mileCountries{"US", "GB", "IM"};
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
