/*
 * Keeps the installed cities as one dictionary in defaults under "installedCities", keyed by city
 * key, each entry holding a name, an id and three last-updated dates. Each change reads the whole
 * dictionary, edits that copy, writes it back and synchronizes, so every write replaces the whole
 * set. The same code removes a city's folder and its offline map package, tells whether maps and
 * images are downloaded, and switches the current city. The current city is saved by key under
 * "currentCity" and restored through the same switch, which accepts a city only when it is in the
 * loaded config and installed by name.
 */
#include <algorithm>

#include "app/core/DataManager.h"
#include "platform/dates/DateFormatter.h"
#include "platform/files/FileOperations.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/text/UnicodeText.h"

using platform::PlistDictionary;

namespace {

constexpr const char* kInstalledCitiesKey = "installedCities";
constexpr const char* kCurrentCityKey = "currentCity";
// The three stage dates in the order articles, maps, data; the two-argument registerCity pairs
// them by index with its `given` array, so the orders must match.
constexpr const char* kDateKeys[] = {"cityinstalledlastupdatedarticles",
                                     "cityinstalledlastupdatedmaps",
                                     "cityinstalledlastupdateddata"};

// All three keys get the same instant.
void stampDates(CityRecord& record) {
  const platform::PlistDate now = platform::now();
  for (const char* key : kDateKeys) {
    record.insert_or_assign(key, now);
  }
}

// The code a package of an older naming scheme carries: "xx_city.new" was
// installed as "xx_city".
std::optional<std::string> alternativeMapCode(const std::string& code) {
  // Codes without an underscore have no alternative. With one, the text before the first dot is
  // taken, so "xx_city.new" gives "xx_city". A code with no dot gives itself back, and callers
  // compare against the code to skip that case.
  if (!platform::containsIgnoringCaseAndDiacritics(code, "_")) {
    return std::nullopt;
  }
  return code.substr(0, code.find('.'));
}

}  // namespace

PlistDictionary DataManager::installedCityRecords() const {
  // When getDictionary yields nothing, the set reads as empty, so the first registration starts a
  // fresh dictionary.
  return defaults_.getDictionary(kInstalledCitiesKey).value_or(PlistDictionary{});
}

void DataManager::storeInstalledCityRecords(PlistDictionary records) {
  defaults_.set(kInstalledCitiesKey, std::move(records));
  // Synchronized after every set, so each change is written out at once rather than whenever
  // defaults next flush.
  defaults_.synchronize();
}

std::vector<CityRecord> DataManager::installedCities() const {
  std::vector<CityRecord> cities;
  // Entries whose value is not a dictionary are skipped; the result follows the dictionary's
  // iteration order.
  for (const auto& [key, value] : installedCityRecords()) {
    if (const auto* record = value.get<PlistDictionary>()) {
      cities.push_back(*record);
    }
  }
  return cities;
}

void DataManager::registerCity(const CityRecord& city) {
  const std::string key = cityKeyOf(city);
  // A key that fails isSafeCityKey stores nothing, without any error.
  if (!isSafeCityKey(key)) {
    return;
  }
  CityRecord record;
  // Only the name and id are kept, and any earlier entry under the key is replaced whole, so its
  // dates are reset by the stamp below.
  for (const char* field : {"cityname", "cityid"}) {
    if (const auto found = city.find(field); found != city.end()) {
      record.emplace(field, found->second);
    }
  }
  stampDates(record);
  auto records = installedCityRecords();
  records.insert_or_assign(key, std::move(record));
  storeInstalledCityRecords(std::move(records));
}

void DataManager::registerCity(const CityRecord& city, const StageDates& dates) {
  const std::string key = cityKeyOf(city);
  if (!isSafeCityKey(key)) {
    return;
  }
  CityRecord record;
  for (const char* field : {"cityname", "cityid"}) {
    if (const auto found = city.find(field); found != city.end()) {
      record.emplace(field, found->second);
    }
  }
  // A stage whose date is not given is left out of the new record, not carried over from the old
  // one.
  const std::optional<platform::PlistDate> given[] = {dates.articles, dates.maps, dates.data};
  for (std::size_t i = 0; i < std::size(kDateKeys); ++i) {
    if (given[i]) {
      record.insert_or_assign(kDateKeys[i], *given[i]);
    }
  }
  auto records = installedCityRecords();
  records.insert_or_assign(key, std::move(record));
  storeInstalledCityRecords(std::move(records));
}

void DataManager::storeInstalledCity(const CityRecord& record) {
  const std::string key = cityKeyOf(record);
  if (!isSafeCityKey(key)) {
    return;
  }
  auto records = installedCityRecords();
  // Stored exactly as given, every field included and no date stamped.
  records.insert_or_assign(key, record);
  storeInstalledCityRecords(std::move(records));
}

void DataManager::setLastUpdateDate(const std::string& cityKey, const std::string& dateKey,
                                    platform::PlistDate date) {
  auto records = installedCityRecords();
  const auto found = records.find(cityKey);
  // A key that is not registered, or whose entry is not a dictionary, writes nothing; only
  // existing keys are changed, so the key is not vetted here.
  auto* record = found == records.end() ? nullptr : found->second.get<PlistDictionary>();
  if (record == nullptr) {
    return;
  }
  record->insert_or_assign(dateKey, date);
  storeInstalledCityRecords(std::move(records));
}

void DataManager::unregisterCity(const CityRecord& city) {
  auto records = installedCityRecords();
  // Erasing an absent key changes nothing, but the set is still written back.
  records.erase(cityKeyOf(city));
  storeInstalledCityRecords(std::move(records));
}

void DataManager::recordUpdatedCity(const CityRecord& record) {
  const std::string key = cityKeyOf(record);
  if (!isSafeCityKey(key)) {
    return;
  }
  // Unlike registerCity, every field of the record is kept, and all three dates are overwritten
  // with now.
  CityRecord copy = record;
  stampDates(copy);
  auto records = installedCityRecords();
  records.insert_or_assign(key, std::move(copy));
  storeInstalledCityRecords(std::move(records));
}

bool DataManager::cityInstalledWithName(std::string_view name) const {
  for (const auto& record : installedCities()) {
    const auto found = record.find("cityname");
    // An exact, case-sensitive match; records without a string "cityname" never match.
    if (found != record.end() && found->second.get<std::string>() != nullptr &&
        *found->second.get<std::string>() == name) {
      return true;
    }
  }
  return false;
}

bool DataManager::cityInstalledWithDict(const CityRecord& city) const {
  const auto found = city.find("cityname");
  const auto* name = found == city.end() ? nullptr : found->second.get<std::string>();
  // A city without a string name counts as not installed.
  return name != nullptr && cityInstalledWithName(*name);
}

void DataManager::deleteDataForCity(const CityRecord& city) {
  const auto folder = cityFolderPath(city);
  // An empty folder path removes no files, but the map is still deleted.
  if (!folder.empty()) {
    platform::removeItem(folder);
  }
  deleteMapForCity(city);
}

void DataManager::deleteMapForCity(const CityRecord& city) {
  if (offlineMapPackages_ == nullptr) {
    return;
  }
  const std::string key = cityKeyOf(city);
  std::string code = textValue(city, "citymapcode");
  // The record's own map code comes first; the code derived from the key is used only when the
  // record has none.
  if (code.empty()) {
    code = mapCodeForCityKey(key);
  }
  if (code.empty()) {
    return;
  }
  // A package another installed city uses stays.
  for (const auto& [otherKey, value] : installedCityRecords()) {
    // Other cities are compared by the code derived from their keys, not by a stored
    // "citymapcode".
    if (otherKey != key && mapCodeForCityKey(otherKey) == code) {
      return;
    }
  }
  const auto installed = offlineMapPackages_->installedPackageNames();
  auto isInstalled = [&](const std::string& name) {
    return std::find(installed.begin(), installed.end(), name) != installed.end();
  };
  // The code and its alternative are each deleted only if installed; "xx_city.new" removes both
  // itself and "xx_city" when both are present.
  if (isInstalled(code)) {
    offlineMapPackages_->deletePackageNamed(code);
  }
  if (const auto alternative = alternativeMapCode(code);
      alternative && *alternative != code && isInstalled(*alternative)) {
    offlineMapPackages_->deletePackageNamed(*alternative);
  }
}

bool DataManager::mapDownloadedForCityKey(std::string_view key) {
  const std::string code = mapCodeForCityKey(key);
  if (offlineMapPackages_ == nullptr || code.empty()) {
    return false;
  }
  const auto alternative = alternativeMapCode(code);
  for (const auto& name : offlineMapPackages_->installedPackageNames()) {
    if (name == code || (alternative && name == *alternative)) {
      return true;
    }
  }
  return false;
}

bool DataManager::articlesDownloadedForCityKey(std::string_view key) {
  if (!config_) {
    return false;
  }
  const auto found = config_->find(key);
  const auto* city = found == config_->end() ? nullptr : found->second.get<PlistDictionary>();
  if (city == nullptr) {
    return false;
  }
  // True only when the city has at least one spot and the images folder holds at least that many
  // entries; any file in the folder is counted.
  const std::size_t spots = countSpotsForCity(city);
  return spots > 0 && countDownloadedImagesForCity(*city) >= spots;
}

std::size_t DataManager::countDownloadedImagesForCity(const CityRecord& city) const {
  const auto images = pathForImagesForCity(city);
  // An empty path counts as no images.
  return images.empty() ? 0 : platform::countEntries(images);
}

bool DataManager::oldRouteMeMapPresentForCity(const CityRecord& city) const {
  const auto path = pathForOldRouteMeMapForCity(city);
  return !path.empty() && platform::fileExists(path);
}

void DataManager::deleteOldRouteMeMapForCity(const CityRecord& city) {
  if (oldRouteMeMapPresentForCity(city)) {
    platform::removeItem(pathForOldRouteMeMapForCity(city));
  }
}

std::optional<YPKError> DataManager::switchToCity(const std::string& key) {
  if (!config_) {
    // Config is loaded only when absent. A load error is returned only when config is still
    // missing afterwards; otherwise the switch goes on.
    if (auto error = loadCities(); error && !config_) {
      return error;
    }
  }
  const PlistDictionary* city = nullptr;
  if (config_) {
    const auto found = config_->find(key);
    city = found == config_->end() ? nullptr : found->second.get<PlistDictionary>();
  }
  // A refused switch leaves the open guide as it was, record included.
  if (city == nullptr || !cityInstalledWithDict(*city)) {
    return YPKError{kYPKErrorDomain, kYPKErrorCityNotAvailable, "city not available: " + key};
  }
  // The current city is set before the store is selected, the key saved and favorites loaded; the
  // notification comes last and carries a copy.
  currentCity_ = *city;
  selectDefaultStore();
  saveCurrentCity();
  loadFavorites();
  platform::NotificationCenter::defaultCenter().post(
      "CITY_DIDCHANGE", this, platform::UserInfo{{"object", CityRecord(*currentCity_)}});
  return std::nullopt;
}

void DataManager::saveCurrentCity() {
  if (currentCity_) {
    defaults_.set(kCurrentCityKey, cityKeyOf(*currentCity_));
    defaults_.synchronize();
  }
}

void DataManager::restoreCurrentCity() {
  if (const auto key = defaults_.getString(kCurrentCityKey)) {
    // The result is dropped: a saved key whose city is no longer available leaves the current city
    // as it was.
    switchToCity(*key);
  }
}

std::optional<CityRecord> DataManager::currentCityDict() const {
  if (!currentCity_) {
    return std::nullopt;
  }
  // Returns the stored installed record with its dates, not the config record in currentCity_;
  // none when that city has since been unregistered.
  const auto records = installedCityRecords();
  const auto found = records.find(cityKeyOf(*currentCity_));
  if (found == records.end() || found->second.get<PlistDictionary>() == nullptr) {
    return std::nullopt;
  }
  return *found->second.get<PlistDictionary>();
}
