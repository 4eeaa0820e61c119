#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSKitException.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapsCache.h"

// The kit's shared utilities: the resource bundle's version, the kit's exceptions, style
// and language names, and the map detail level and style cache of the running kit.
class TSAPIUtils {
 public:
  static TSAPIUtils& sharedInstance();

  // Set by start-up; 0 (full) until then. Safe from any thread.
  long mapDetailLevel() const { return mapDetailLevel_.load(); }
  void setMapDetailLevel(long level) { mapDetailLevel_.store(level); }
  const std::shared_ptr<TSMapsCache>& mapsCache() const { return mapsCache_; }
  void setMapsCache(std::shared_ptr<TSMapsCache> cache) { mapsCache_ = std::move(cache); }

  // "Version" of "TSMaps.bundle/BundleInfo.plist", read afresh; "Unknown" when the
  // bundle, the file or a text under the key is missing.
  static std::string resourceBundleVersion();
  // The kit version cut two characters after its first ".": "2.5".
  static std::string requiredBundleVersion();

  static TSKitException missingBundleException();
  static TSKitException incorrectBundleException();
  static TSKitException mapStyleException();
  static TSKitException advisorLanguageNotSetException();

  // Place display option of the settings file: 0 -> 0, 1 -> 4, anything else 7.
  static long poiDisplayingOptionForOption(long option);
  // "en" 1, "de" 2, "fr" 3, "it" 4, "es" 5, "ru" 6, "tr" 7; anything else (none too) 1.
  static long languageForTSMapLanguageString(const std::optional<std::string>& language);
  // The reverse; "en" for anything outside 2 to 7.
  static std::string languageStringForTSMapLanguage(long language);
  // A new default style with the folder and file of "day", "night", "lite", "bike" or
  // "outdoor"; any other name, compared exactly, keeps the day style.
  static std::shared_ptr<TSMapViewStyle> mapViewStyleForName(const std::string& name);

 private:
  TSAPIUtils() = default;

  std::atomic<long> mapDetailLevel_{0};
  std::shared_ptr<TSMapsCache> mapsCache_ = std::make_shared<TSMapsCache>();
};
