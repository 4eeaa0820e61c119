/*
 * Keeps the city catalog in a copy in the documents folder, seeding it from the bundled resource
 * when the copy is absent. The catalog is validated entry by entry, and the bundled one is used
 * when the copy cannot be used at all. The loaded catalog in `config_` then answers lookups by id,
 * map code and the current city's region, plus a point-in-region test.
 */
#include <fstream>
#include <sstream>

#include "app/core/DataManager.h"
#include "platform/files/FileOperations.h"
#include "platform/json/JsonValue.h"

namespace fs = std::filesystem;
using platform::PlistDictionary;

namespace {

constexpr const char* kCatalogFile = "cities.json";

// Open and read failures both give nullopt; an empty file gives an empty string.
std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return text.str();
}

}  // namespace

// The catalog in a file, with every entry the guide cannot use left out (and
// logged): entries that are not records, lack a text name or id, or whose key is
// unsafe or not the folder key of their name. nullopt, with `error`, for a file that
// cannot be read, is not JSON or is not an object.
std::optional<PlistDictionary> DataManager::validatedCatalog(const fs::path& file,
                                                             std::optional<YPKError>& error) const {
  const auto text = readWholeFile(file);
  if (!text) {
    error = YPKError{kYPKErrorDomain, kYPKErrorCatalog, "cannot read " + file.string()};
    return std::nullopt;
  }
  std::string reason;
  const auto parsed = platform::parseJson(*text, &reason);
  const auto* object = parsed ? parsed->get<PlistDictionary>() : nullptr;
  if (object == nullptr) {
    error =
        YPKError{kYPKErrorDomain, kYPKErrorCatalog,
                 file.string() + " is not a JSON object" + (reason.empty() ? "" : ": " + reason)};
    return std::nullopt;
  }
  PlistDictionary catalog;
  // The checks run in order, so only the first problem an entry has is logged.
  for (const auto& [key, value] : *object) {
    const auto* city = value.get<PlistDictionary>();
    std::string problem;
    if (city == nullptr) {
      problem = "is not a record";
    } else if (textValue(*city, "cityname").empty() || textValue(*city, "cityid").empty()) {
      problem = "has no text \"cityname\" or \"cityid\"";
    } else if (!isSafeCityKey(key)) {
      problem = "has a key that cannot name a folder";
    } else if (key != cityKeyOf(*city)) {
      problem = "has a key that is not the folder key of its name";
    }
    if (problem.empty()) {
      catalog.emplace(key, value);
    } else {
      log("catalog entry \"" + key + "\" left out: it " + problem);
    }
  }
  return catalog;
}

std::optional<YPKError> DataManager::loadCities() {
  const fs::path path = applicationDocumentsPath() / kCatalogFile;
  const auto resource = bundle_.pathForResource(kCatalogFile);
  // The copy is made only when the file is absent, so an existing copy is never overwritten here.
  // The default reason is reported when the bundle has no resource.
  if (!platform::fileExists(path)) {
    std::string reason = "the application has no catalog resource";
    if (!resource || !platform::copyItem(*resource, path, &reason)) {
      return YPKError{kYPKErrorDomain, kYPKErrorCatalog, "cannot copy the catalog: " + reason};
    }
  }
  std::optional<YPKError> error;
  auto catalog = validatedCatalog(path, error);
  // The error is returned even when the bundled fallback loads. If the fallback also fails or
  // there is no resource, `config_` becomes nullopt.
  if (!catalog) {
    // The broken copy stays until a catalog download replaces it; meanwhile the
    // bundled catalog keeps the installed guides usable.
    log("catalog unusable: " + error->description);
    std::optional<YPKError> resourceError;
    if (resource) {
      catalog = validatedCatalog(*resource, resourceError);
    }
  }
  config_ = std::move(catalog);
  return error;
}

std::optional<CityRecord> DataManager::cityWithId(std::string_view id) const {
  if (config_) {
    // The first matching entry in the dictionary's order is returned.
    for (const auto& [key, value] : *config_) {
      const auto* city = value.get<PlistDictionary>();
      if (city != nullptr && textValue(*city, "cityid") == id) {
        return *city;
      }
    }
  }
  return std::nullopt;
}

std::string DataManager::mapCodeForCityKey(std::string_view key) const {
  if (!config_) {
    return {};
  }
  const auto found = config_->find(key);
  const auto* city = found == config_->end() ? nullptr : found->second.get<PlistDictionary>();
  return city == nullptr ? std::string() : textValue(*city, "citymapcode");
}

CityRegion DataManager::currentCityRegion() const {
  CityRegion region;
  if (!currentCity_ || !config_) {
    return region;
  }
  const auto found = config_->find(cityKeyOf(*currentCity_));
  const auto* city = found == config_->end() ? nullptr : found->second.get<PlistDictionary>();
  if (city == nullptr) {
    return region;
  }
  // A missing edge value counts as 0.0.
  auto number = [city](const char* key) {
    const auto value = city->find(key);
    return value == city->end() ? 0.0 : numberValue(value->second);
  };
  region.southWest = {number("cityedgesouth"), number("cityedgewest")};
  region.northEast = {number("cityedgenorth"), number("cityedgeeast")};
  return region;
}

// All four bounds are inclusive, so a point exactly on an edge is inside.
bool DataManager::cityRegion(const CityRegion& region, const platform::Location& point) {
  return region.southWest.latitude <= point.latitude &&
         point.latitude <= region.northEast.latitude &&
         region.southWest.longitude <= point.longitude &&
         point.longitude <= region.northEast.longitude;
}
