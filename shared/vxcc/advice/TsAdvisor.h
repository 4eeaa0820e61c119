#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/AdviceReport.h"
#include "shared/vxcc/advice/AdviceRouteSource.h"
#include "shared/vxcc/advice/PublishedValue.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"
#include "shared/vxcc/advice/crossings/TurnAngle.h"

class CRoute;
class RouteItem;
class SegmentForMatching;
class TsAdvice;
class TsAdviceGenerator;

// The engine's navigation advisor and the settings the flat interface gives it. The
// settings are applied on the interface thread without the advisor's mutex while the
// matcher and place tracker threads read them: scalars are atomics, texts and shared
// handles are published whole. A configuration is never changed once published; each
// setting that changes it publishes a new one, and a reader keeps the handle it took.
class TsAdvisor {
 public:
  static constexpr int32_t kMetres = 2;

  TsAdvisor() = default;
  TsAdvisor(const TsAdvisor&) = delete;
  TsAdvisor& operator=(const TsAdvisor&) = delete;

  // False, nothing changed, for an empty folder. Otherwise the folder becomes configPath
  // and the sound-file configuration is loaded from it (loadConfiguration).
  bool setConfigurationPath(const std::string& folder);
  // False for an empty folder. Otherwise a new configuration, taking over the current one's
  // folders and the files this load does not read, loads the folder's sound-file
  // configuration with the measurement unit and replaces the current one even when the load
  // failed; advice is switched on. Answers whether it loaded.
  bool loadConfiguration(const std::string& folder);
  // The text-to-speech folder of the configuration; a folder without both general files
  // is refused and changes nothing.
  bool setTextToSpeechConfigPath(const std::string& folder);
  // On loads the text-to-speech configuration, off reloads the sound files of
  // configPath; a failed load answers false and keeps the mode.
  bool setTextToSpeech(bool on);
  // The announcement distances again from the folder (configPath's configuration folder
  // when empty); false without a configuration.
  bool reloadAdvicePlaces(const std::string& folder);
  // Also sets englishUS, for American English in either spelling of its code.
  void setLanguage(const std::string& language);
  void setMeasurementUnit(int32_t unit);
  // Written only by setConfigurationPath.
  std::string configPath() const { return configPath_.load(); }
  // The published configuration and the modes as they are now, for one advance, warning
  // or list to work on throughout.
  AdviceVoice voice() const;

  // Advice along a followed route, from the matcher's and the route follower's threads.
  // Both only try the advisor's mutex: a busy advisor skips the update. A route update sends
  // an advice to the new-advice slot only when it became due.
  void updateAdviceOnRoute(int32_t x, int32_t y);
  // Advances as forced and sends the current advice whatever the result. The advance
  // result: 1 when the advice is new or must be repeated, else 0.
  int32_t updateAdviceAtLocation(int32_t x, int32_t y);
  // Compares the speed (metres per second) with the road's limit and warns through the
  // speed-exceeded slot. The replacing limit is in the road's own unit (low 8 bits); 0
  // keeps the road's own. A speed that is no measurement (not finite, negative) is passed
  // over. Nothing happens while advice is off.
  void checkSpeedOnRoute(double speed, const std::shared_ptr<RouteItem>& item,
                         int32_t replacingLimit);
  void checkSpeedInFreeDrive(double speed, const SegmentForMatching& segment,
                             int32_t replacingLimit);
  // Speaks message `kind` (1 to 12, messageName) through the new-advice slot; `value` is the
  // speed limit in km/h said by "$speed_limit".
  void saySpeedLimit(int32_t kind, int32_t value);
  // Speaks the place warning of configuration key `key` with its distance in metres.
  void buildPoiWarning(const std::string& key, int32_t metres);
  // The distance as display text in the measurement unit.
  std::string formatDistanceForDisplay(int32_t metres) const;
  // Every advice of the route into adviceList, waiting for the mutex, and steps to its first
  // advice, sent when notify. While a route is followed, its advice is kept aside until
  // resetAdvice, and updates are skipped meanwhile.
  void generateAdviceForRoute(CRoute* route, bool notify);
  // Drops the advice list. The advice of a followed route kept aside by a list comes back;
  // otherwise the generator restarts and the current and next advice are dropped.
  void resetAdvice();
  // Every advice of a route to a place, appended to `advice`, with a generator of its own:
  // the followed route's advice and the advice list stay as they are.
  void createPoiAdvice(CRoute* route, std::vector<std::shared_ptr<TsAdvice>>& advice);
  // Steps to the next advice of adviceList, sending it when asked.
  void nextAdviceInList(bool send);
  // Route server answers have no effect on advice.
  void onServerAnswer() {}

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
  // The continue sentence for a long stretch before the next maneuver, with the road
  // reference of the street ahead (may be empty), sent through the new-advice callback with
  // flag false. American English only; true when a sentence was sent.
  bool announceContinue(const AdviceVoice& voice, const std::string& reference,
                        double distanceMetres);

  // The kit's folder of the common configuration files, which each configuration loaded
  // afterwards falls back to.
  PublishedValue<std::string> resourcesPath;
  std::atomic<bool> configLoaded{false};
  // Set by the routing thread for each route computed with its own folder; the crossing
  // analysis reads it on the matcher's thread.
  std::atomic<bool> simplifiedDestination{false};
  // Guards advancing along a route and list generation.
  std::mutex mutex;
  std::atomic<bool> textToSpeech{false};
  PublishedValue<std::shared_ptr<TsAdvice>> currentAdvice;
  PublishedValue<std::shared_ptr<TsAdvice>> nextAdvice;
  PublishedValue<std::shared_ptr<TsAdvisorConfiguration>> configuration;
  // Under mutex: the generator following the route, the route's advice in route order, the
  // index of currentAdvice in it and the id of the route followed.
  std::shared_ptr<TsAdviceGenerator> generator;
  std::vector<std::shared_ptr<TsAdvice>> adviceList;
  int32_t currentIndex = 0;
  int32_t routeId = 0;
  // Under mutex: reports gathered while advancing (continue sentences), sent by the update
  // once the mutex is released.
  std::vector<AdviceReport> pendingReports;
  // Set while advancing on a location update or generating a whole list.
  std::atomic<bool> locationMode{false};
  // The fix of the last update, integer Mercator.
  std::atomic<int32_t> x{0};
  std::atomic<int32_t> y{0};
  // Metres per second above the limit before a speed warning; -1 switches warnings off
  // there. Set by the flat interface while the matcher thread checks speeds.
  std::atomic<double> speedToleranceInCity{0.0};
  std::atomic<double> speedToleranceOutsideCity{0.0};
  // Wall-clock seconds of the last spoken speed warning; 0 for none yet.
  std::atomic<int32_t> lastSpeedWarningTime{0};
  // The exceeded state last reported.
  std::atomic<bool> speedExceeded{false};
  // Seconds since the epoch, read by speed warnings and arrival times; tests set a clock
  // of their own.
  using WallClock = int64_t (*)();
  static int64_t systemWallClock();
  std::atomic<WallClock> wallClock{&systemWallClock};
  // Countries whose stored speed limits are miles per hour.
  const std::vector<std::string> mileCountries{"US", "GB", "IM"};
  // Written by the settings, by advancing along a route and when a route is acknowledged,
  // each on its own thread.
  std::atomic<bool> adviceEnabled{false};
  // Set when the final advice becomes current; route following reads it.
  std::atomic<bool> destinationReached{false};
  // Metres the crossing analysis looks along a route around a junction.
  std::atomic<int32_t> crossingDistance{TurnContext::kDefaultCrossingDistance};
  std::atomic<int32_t> measurementUnit{kMetres};
  // The audioText of the advice last published.
  PublishedValue<std::string> lastAdviceText;
  // False while a whole list is being generated.
  std::atomic<bool> adviceListComplete{false};
  // The owner of the followed route; not owned.
  std::atomic<AdviceRouteSource*> routeManager{nullptr};
  std::array<std::atomic<bool>, 3> optionFlags{};
  std::atomic<bool> englishUS{false};
  // The map's text of a text id when it can be read now, false while it is not; set where
  // the engine opens its map. Street names and references of route items come from it.
  PublishedValue<std::function<bool(int32_t textId, std::string& text)>> mapTexts;
  PublishedValue<std::string> language{"en_us"};

 private:
  // What a followed route's advice needs to go on where it was.
  struct FollowedAdvice {
    std::shared_ptr<TsAdviceGenerator> generator;
    std::shared_ptr<TsAdvice> current;
    std::shared_ptr<TsAdvice> next;
    int32_t index = 0;
    int32_t routeId = 0;
  };
  struct Advance {
    int32_t result = 0;
    // The followed route's current advice once the step is done.
    std::shared_ptr<TsAdvice> current;
    std::vector<AdviceReport> reports;
  };
  // One step of the generator along the followed route at the stored position, forced on a
  // location update; the reports to send once the mutex is released.
  Advance advance(bool location);
  // The generator's part of advance, with the mutex held.
  int32_t advanceGenerator(bool location);
  // The advice of the route from its start into `sink`, with `listGenerator`; the mutex is
  // held.
  template <typename Sink>
  void generateWholeRoute(TsAdviceGenerator& listGenerator, CRoute* route, Sink&& sink);

  // Under mutex: the route of the last advance, kept alive while it is advised, and a
  // followed route's advice while a list is out.
  std::shared_ptr<CRoute> adviceRoute_;
  std::optional<FollowedAdvice> followedAside_;

  // Compares the speed with the limit and its tolerance, all in metres per second, reports
  // each change of the exceeded state and speaks the warning at most once per interval.
  void speedWarning(double speed, double tolerance, double limit);
  // The value of a message placeholder (kMessageDistance ...) in the voice.
  std::string messagePlaceholderValue(const AdviceVoice& voice, int32_t code,
                                      int32_t speedLimitKmh) const;

  // The speed of the last speed check, metres per second; NaN before any.
  std::atomic<double> lastCheckedSpeed_{std::numeric_limits<double>::quiet_NaN()};

  // A new configuration taking over the published one (or a fresh one with the
  // resources folder and the unit), for a change to be made before it is published.
  std::shared_ptr<TsAdvisorConfiguration> nextConfiguration() const;
  // loadConfiguration with settingsMutex_ held.
  bool loadSoundFiles(const std::string& folder);

  PublishedValue<std::string> configPath_;
  // Serialises the settings that build a configuration from the published one, so that
  // none of them loses another's change. Readers never take it.
  std::mutex settingsMutex_;
};

// The one advisor every engine thread shares, created on first use.
std::shared_ptr<TsAdvisor> currentAdvisor();
