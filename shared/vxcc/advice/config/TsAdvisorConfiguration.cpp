/*
 * Reads the files of one language's advice configuration into the tables of
 * TsAdvisorConfiguration. Both load and loadTextToSpeech first fill the dictionary from a key and
 * value file, lay a CSV table over it, and then read the common files. The common files give the
 * angle intervals, the announcement distances, the suffixes taken from the dictionary and the
 * reference street names. commonFilePath picks each common file from the given folder or
 * configFolder, and falls back to the resources folder. Most loaders report success as a non-empty
 * table.
 */
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>

#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/CsvReader.h"
#include "shared/vxcc/advice/config/KeyValueFile.h"
#include "shared/vxcc/advice/config/SplitTokens.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/text/DecimalNumber.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

// A file of a folder. A folder that is not set gives no path, so that a file is never
// looked for at the root.
std::string filePath(const std::string& folder, std::string_view name) {
  if (folder.empty()) {
    return {};
  }
  return folder + "/" + std::string(name);
}

std::string withoutWhiteSpace(const std::string& text) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [](char c) { return std::isspace(static_cast<unsigned char>(c)) == 0; });
  return kept;
}

// The entries of a key and value file; none when it does not open.
KeyValueFile::Entries readEntries(const std::string& path) {
  KeyValueFile file(path);
  file.readKeyValueFile();
  return file.entries();
}

}  // namespace

bool TsAdvisorConfiguration::load(const std::string& folder) {
  // Set before the common files are read, since commonFilePath looks in configFolder by default.
  configFolder_ = folder;
  const bool general = loadGeneralConfig(folder, kGeneralConfigFile);
  const bool table = loadGeneralTable(folder, kGeneralTableFile);
  numberPatterns_ = readEntries(filePath(folder, kNumbersFile));
  const bool numbers = !numberPatterns_.empty();
  // All three reads run whatever their results, but the common files are read only when all three
  // succeeded.
  return general && table && numbers && loadCommonFiles();
}

bool TsAdvisorConfiguration::setTextToSpeechFolder(const std::string& folder) {
  if (!isRegularFile(filePath(folder, kSpeechConfigFile)) ||
      !isRegularFile(filePath(folder, kSpeechTableFile))) {
    return false;
  }
  textToSpeechFolder_ = folder;
  return true;
}

bool TsAdvisorConfiguration::loadTextToSpeech() {
  if (textToSpeechFolder_.empty() || !isDirectory(textToSpeechFolder_)) {
    return false;
  }
  const bool general = loadGeneralConfig(textToSpeechFolder_, kSpeechConfigFile);
  const bool table = loadGeneralTable(textToSpeechFolder_, kSpeechTableFile);
  if (!general || !table) {
    return false;
  }
  // The common files still come from configFolder or the resources folder, not from the speech
  // folder.
  const bool common = loadCommonFiles();
  // The word forms and syntax rules do not affect the result; a missing plurals file leaves no
  // word forms.
  readPluralsFile(filePath(textToSpeechFolder_, kPluralsFile), plurals_);
  syntaxRules_.load(textToSpeechFolder_);
  return common;
}

bool TsAdvisorConfiguration::loadGeneralConfig(const std::string& folder, std::string_view name) {
  // Replaces the whole dictionary, so loadGeneralTable has to run after it to add its entries.
  dictionary_ = readEntries(filePath(folder, name));
  if (const std::string* seconds = getValue(kTimeBetweenSpeedLimitWarningsKey)) {
    // Clamped to the int16_t range, so a value of 40000 becomes 32767.
    timeBetweenSpeedLimitWarnings_ = static_cast<int16_t>(
        std::clamp<int32_t>(parseLeadingInteger(*seconds), std::numeric_limits<int16_t>::min(),
                            std::numeric_limits<int16_t>::max()));
  }
  // Without the key, maxDistance keeps its value: int32_t max at first, or whatever a copy took
  // over.
  if (const std::string* metres = getValue(kMaxDistanceKey)) {
    maxDistance_ = parseLeadingInteger(*metres);
  }
  return !dictionary_.empty();
}

bool TsAdvisorConfiguration::loadGeneralTable(const std::string& folder, std::string_view name) {
  CsvReader reader(filePath(folder, name), CsvReader::kPath);
  if (!reader.parse('"', ',', '\n')) {
    return false;
  }
  bool stored = false;
  for (const CsvReader::Row& row : reader.rows()) {
    // Column 2 is the key and column 3 the value; shorter rows and rows with an empty key are
    // passed over.
    if (row.size() >= 4 && !row[2].empty()) {
      dictionary_.insert_or_assign(withoutWhiteSpace(row[2]), withoutWhiteSpace(row[3]));
      stored = true;
    }
  }
  return stored;
}

std::string TsAdvisorConfiguration::commonFilePath(const std::string& folder,
                                                   std::string_view name) const {
  std::string path = filePath(folder.empty() ? configFolder_ : folder, name);
  // An unset folder, or a file that is not there, falls back to the resources folder; an unset
  // resources folder gives an empty path.
  if (path.empty() || !isRegularFile(path)) {
    path = filePath(resourcesFolder_, name);
  }
  return path;
}

bool TsAdvisorConfiguration::loadCommonFiles() {
  // Both files are read even when the first one fails; the suffixes and street names change only
  // when both loaded.
  const bool angles = loadAngleIntervals();
  const bool places = loadAdvicePlaces({});
  if (!angles || !places) {
    return false;
  }
  const std::string* notClosed = getValue(kNotClosedSuffixKey);
  // A missing not-closed suffix becomes empty, while a missing closed suffix keeps its earlier
  // value.
  notClosedSufix_ = notClosed != nullptr ? *notClosed : std::string();
  if (const std::string* closed = getValue(kClosedSuffixKey)) {
    closedSufix_ = *closed;
  }
  loadReferenceStreetNames();
  return true;
}

bool TsAdvisorConfiguration::loadAngleIntervals() {
  const KeyValueFile::Entries pairs = readEntries(commonFilePath({}, kAngleIntervalsFile));
  if (pairs.empty()) {
    return false;
  }
  // An empty file leaves the intervals as they were; otherwise they are rebuilt in key order.
  angleIntervals_.clear();
  for (const auto& [key, value] : pairs) {
    if (const std::optional<AngleInterval> interval = angleIntervalFromPair(key, value)) {
      angleIntervals_.push_back(*interval);
    }
  }
  // Any pair that is not an interval makes the load fail, though the intervals that parsed are
  // kept.
  return !angleIntervals_.empty() && angleIntervals_.size() == pairs.size();
}

bool TsAdvisorConfiguration::loadAdvicePlaces(const std::string& folder) {
  const KeyValueFile::Entries pairs = readEntries(commonFilePath(folder, kAdvicePlacesFile));
  advicePlaces_.clear();
  for (const auto& [key, value] : pairs) {
    const std::vector<std::string> tokens =
        splitTokens(value, " |", kDropEmptyTokens | kTrimTokens);
    AdvicePlaceDistances distances;
    for (std::size_t i = 0; i < std::min<std::size_t>(tokens.size(), 6); ++i) {
      (i < 3 ? distances.outside[i] : distances.urban[i - 3]) = parseLeadingInteger(tokens[i]);
    }
    advicePlaces_.emplace(key, distances);
  }
  return !advicePlaces_.empty();
}

void TsAdvisorConfiguration::loadReferenceStreetNames() {
  CsvReader reader(commonFilePath({}, kReferenceStreetNamesFile), CsvReader::kPath);
  // A table that does not parse leaves the street names as they were.
  if (!reader.parse('"', ',', '\n')) {
    return;
  }
  constexpr std::size_t kMaxCountryCodeLength = 4;
  referenceStreetNames_.clear();
  for (const CsvReader::Row& row : reader.rows()) {
    if (row[0].size() > kMaxCountryCodeLength) {
      continue;
    }
    Dictionary& words = referenceStreetNames_[row[0]];
    // The columns after the country code pair a prefix with its word. An odd last column is
    // ignored, and a country seen again merges into its earlier entry.
    for (std::size_t i = 1; i + 1 < row.size(); i += 2) {
      if (!row[i].empty()) {
        words.insert_or_assign(row[i], row[i + 1]);
      }
    }
  }
}

void TsAdvisorConfiguration::setMeasurementUnit(int32_t unit) {
  measurementUnit_ = unit;
  imperial_ = unit == kMeasurementMilesAndYards || unit == kMeasurementMilesAndFeet;
}

const std::string* TsAdvisorConfiguration::getValue(std::string_view key) const {
  const auto found = dictionary_.find(key);
  return found == dictionary_.end() ? nullptr : &found->second;
}

const std::string* TsAdvisorConfiguration::getNumberPattern(std::string_view key) const {
  const auto found = numberPatterns_.find(key);
  return found == numberPatterns_.end() ? nullptr : &found->second;
}

std::optional<std::array<int32_t, 3>> TsAdvisorConfiguration::getAdvicePlaces(int32_t adviceType,
                                                                              int32_t roadCategory,
                                                                              bool urban) const {
  const std::string_view typeWord = adviceTypeName(adviceType);
  if (typeWord.empty() || roadCategory < 0 ||
      roadCategory >= static_cast<int32_t>(kRoadCategoryLetters.size())) {
    return std::nullopt;
  }
  const std::string key = std::string(typeWord) + "_" +
                          std::string(kRoadCategoryLetters[static_cast<std::size_t>(roadCategory)]);
  auto found = advicePlaces_.find(key);
  // The exact key is tried first, then a case-insensitive scan over all the entries.
  if (found == advicePlaces_.end()) {
    found = std::find_if(advicePlaces_.begin(), advicePlaces_.end(),
                         [&](const auto& entry) { return equalIgnoringCase(entry.first, key); });
  }
  if (found == advicePlaces_.end()) {
    return std::nullopt;
  }
  return urban ? found->second.urban : found->second.outside;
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
