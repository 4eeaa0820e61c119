#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/AdviceSyntaxRules.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/AngleIntervals.h"
#include "shared/vxcc/advice/config/PluralRule.h"

// Announcement distances of one advice type on one road category, metres, each triple
// ordered far to near.
struct AdvicePlaceDistances {
  std::array<int32_t, 3> urban{0, 0, 0};
  std::array<int32_t, 3> outside{0, 0, 0};
};

// The advice configuration of one language: sentence templates, words and sound-file
// names, number patterns, word forms, announcement distances, turn-angle limits and the
// words of road-reference prefixes, read from the folder of sound files or of text to
// speech, with the common files taken from the resources folder when the folder lacks them.
//
// A configuration is read by several threads while it is published, so it is never loaded
// in place once shared: a copy takes over the folders, the unit and every table, and
// loading into that copy replaces only what the load reads. The copy is then published in
// place of the old one.
class TsAdvisorConfiguration {
 public:
  using Dictionary = std::map<std::string, std::string, std::less<>>;
  // Country code to its road-reference prefixes and the words that stand for them.
  using ReferenceStreetNames = std::map<std::string, Dictionary, std::less<>>;

  // Sound-file mode: the folder becomes configFolder, and its files and the common files
  // are read. True when all of them loaded.
  bool load(const std::string& folder);
  // True, and the folder becomes textToSpeechFolder, only when both of its general files
  // are regular files there; otherwise false and nothing changes.
  bool setTextToSpeechFolder(const std::string& folder);
  // Text-to-speech mode from textToSpeechFolder: its general files, the common files, the
  // word forms and the word rules. The number patterns stay as they are.
  bool loadTextToSpeech();
  // Reads the announcement distances again, from the folder or, when it is empty, from
  // configFolder.
  bool loadAdvicePlaces(const std::string& folder);
  // A MeasurementUnit; the two with miles make the configuration imperial.
  void setMeasurementUnit(int32_t unit);
  // The folder the common files are read from when the configuration folder lacks them.
  void setResourcesFolder(const std::string& folder) { resourcesFolder_ = folder; }

  // Null when the key is absent; valid while the configuration lives unchanged.
  const std::string* getValue(std::string_view key) const;
  const std::string* getNumberPattern(std::string_view key) const;
  // The announcement distances of the advice type on the road category (0 to 3), far to
  // near; none when the configuration has no entry for them or the type has no word.
  std::optional<std::array<int32_t, 3>> getAdvicePlaces(int32_t adviceType, int32_t roadCategory,
                                                        bool urban) const;
  // The word of a road-reference prefix in a country: "" for a country without entry,
  // none for a prefix the country's entry lacks.
  std::optional<std::string_view> referenceStreetWord(std::string_view country,
                                                      std::string_view prefix) const;

  // The direction of a turn angle (an AdviceDirection, kDirectionNone when no interval
  // holds it) and the special intervals, over angleIntervals.
  int32_t directionForAngle(int32_t angle) const {
    return ::directionForAngle(angleIntervals_, angle);
  }
  bool isTStreetAngle(int32_t angle) const { return ::isTStreetAngle(angleIntervals_, angle); }
  bool isBifurcationAngle(int32_t angle) const {
    return ::isBifurcationAngle(angleIntervals_, angle);
  }
  bool isIgnoredAngle(int32_t angle) const { return ::isIgnoredAngle(angleIntervals_, angle); }

  int32_t measurementUnit() const { return measurementUnit_; }
  bool imperial() const { return imperial_; }
  const std::string& configFolder() const { return configFolder_; }
  const std::string& textToSpeechFolder() const { return textToSpeechFolder_; }
  const std::string& resourcesFolder() const { return resourcesFolder_; }
  const Dictionary& dictionary() const { return dictionary_; }
  const Dictionary& numberPatterns() const { return numberPatterns_; }
  const std::map<std::string, AdvicePlaceDistances, std::less<>>& advicePlaces() const {
    return advicePlaces_;
  }
  const ReferenceStreetNames& referenceStreetNames() const { return referenceStreetNames_; }
  const std::vector<AngleInterval>& angleIntervals() const { return angleIntervals_; }
  const PluralRules& plurals() const { return plurals_; }
  const AdviceSyntaxRules& syntaxRules() const { return syntaxRules_; }
  // Least seconds between two spoken speed warnings.
  int16_t timeBetweenSpeedLimitWarnings() const { return timeBetweenSpeedLimitWarnings_; }
  // Suffixes of a sound-file token inside its sentence and at its end.
  const std::string& notClosedSufix() const { return notClosedSufix_; }
  const std::string& closedSufix() const { return closedSufix_; }
  // Metres beyond which an advice is announced as carrying straight on.
  int32_t maxDistance() const { return maxDistance_; }
  // Whether the route builder marks route items shorter than shortSegmentLength() metres
  // as short; no configuration key sets them, so the check stays off.
  bool shortSegmentCheck() const { return shortSegmentCheck_; }
  int32_t shortSegmentLength() const { return shortSegmentLength_; }

 private:
  bool loadGeneralConfig(const std::string& folder, std::string_view name);
  bool loadGeneralTable(const std::string& folder, std::string_view name);
  bool loadCommonFiles();
  bool loadAngleIntervals();
  void loadReferenceStreetNames();
  // The common file in the folder (configFolder when empty), else in the resources folder;
  // "" when neither holds it.
  std::string commonFilePath(const std::string& folder, std::string_view name) const;

  bool imperial_ = false;
  int32_t measurementUnit_ = kMeasurementMetric;
  std::string configFolder_;
  std::string textToSpeechFolder_;
  std::string resourcesFolder_;
  Dictionary dictionary_;
  Dictionary numberPatterns_;
  std::vector<AngleInterval> angleIntervals_;
  // Keyed by the advice type word, '_' and the road category letter.
  std::map<std::string, AdvicePlaceDistances, std::less<>> advicePlaces_;
  ReferenceStreetNames referenceStreetNames_;
  PluralRules plurals_;
  AdviceSyntaxRules syntaxRules_;
  int16_t timeBetweenSpeedLimitWarnings_ = 0;
  std::string notClosedSufix_;
  std::string closedSufix_{kDefaultClosedSuffix};
  int32_t maxDistance_ = std::numeric_limits<int32_t>::max();
  bool shortSegmentCheck_ = false;
  int32_t shortSegmentLength_ = 0;
};
