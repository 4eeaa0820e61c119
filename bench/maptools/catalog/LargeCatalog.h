/*
 * largeCatalog builds the catalog on first call and keeps it in a function-local static, so every
 * benchmark in a process shares one copy. catalogEntry fills one entry with four language names
 * and, unless told otherwise, fixed file sizes. The builder nests continent, country, state and
 * city codes into the world tree while collecting entries and city codes, then hands both to
 * mapc's writer for the JSON text.
 */
#pragma once

// A 5,000-package catalog with a four-level world tree (continents, countries, states,
// cities), written by mapc's catalog writer, for the benchmarks that parse or load one.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapc/compile/PackageCatalog.h"

namespace bench {

inline constexpr int kPackages = 5000;
inline constexpr int kContinents = 5;
inline constexpr int kCountriesPerContinent = 10;
inline constexpr int kStatesPerCountry = 4;

// cityCodes holds every city code in creation order, including the cities that sit outside the
// tree.
struct LargeCatalog {
  std::string json;
  std::vector<std::string> cityCodes;
};

// The builder passes type 2 for continents, 0 for countries, 3 for states and 1 for cities, and
// only continents are made without files.
inline mapc::CatalogEntry catalogEntry(std::string code, std::uint32_t type, bool withFiles) {
  mapc::CatalogEntry made;
  made.code = std::move(code);
  made.type = type;
  made.names = {{"en", made.code + " in English"}, {"fr", made.code + " en français"},
                {"de", made.code + " auf Deutsch"}, {"it", made.code + " in italiano"}};
  if (withFiles) {
    made.files = mapc::CatalogFiles{1 << 20, 1 << 16, 1 << 18, 1 << 12, 7.0, 43.0, 8.0, 44.0};
  }
  return made;
}

inline const LargeCatalog& largeCatalog() {
  static const LargeCatalog catalog = [] {
    LargeCatalog made;
    std::vector<mapc::CatalogEntry> entries;
    Json::Value world(Json::objectValue);
    Json::Value& continents = world["continents"] = Json::Value(Json::arrayValue);
    // groups = 5 × (1 + 10 × 5) = 255 non-city entries. citiesPerState = (5000 − 255) / 200 = 23
    // by integer division, so the tree holds 4600 cities and the loop below adds the other 145.
    const int groups = kContinents * (1 + kCountriesPerContinent * (1 + kStatesPerCountry));
    const int citiesPerState =
        (kPackages - groups) / (kContinents * kCountriesPerContinent * kStatesPerCountry);
    // The counter runs across all states, so city codes stay unique from city0 through city4744.
    int cities = 0;
    for (int c = 0; c < kContinents; ++c) {
      const std::string continentCode = "K" + std::to_string(c);
      entries.push_back(catalogEntry(continentCode, 2, false));
      Json::Value continent(Json::objectValue);
      continent["continentCode"] = continentCode;
      Json::Value& countries = continent["countries"] = Json::Value(Json::arrayValue);
      for (int n = 0; n < kCountriesPerContinent; ++n) {
        const std::string countryCode = continentCode + "C" + std::to_string(n);
        entries.push_back(catalogEntry(countryCode, 0, true));
        Json::Value country(Json::objectValue);
        country["countryCode"] = countryCode;
        // Countries get an empty cityCodes array, and cities appear only under states.
        country["cityCodes"] = Json::Value(Json::arrayValue);
        Json::Value& states = country["stateCodes"] = Json::Value(Json::arrayValue);
        for (int s = 0; s < kStatesPerCountry; ++s) {
          const std::string stateCode = countryCode + "S" + std::to_string(s);
          entries.push_back(catalogEntry(stateCode, 3, true));
          Json::Value state(Json::objectValue);
          state["stateCode"] = stateCode;
          Json::Value& cityCodes = state["cityCodes"] = Json::Value(Json::arrayValue);
          for (int i = 0; i < citiesPerState; ++i) {
            const std::string cityCode = "city" + std::to_string(cities++);
            entries.push_back(catalogEntry(cityCode, 1, true));
            made.cityCodes.push_back(cityCode);
            Json::Value city(Json::objectValue);
            city["cityCode"] = cityCode;
            cityCodes.append(city);
          }
          states.append(state);
        }
        countries.append(country);
      }
      continents.append(continent);
    }
    // The rest are cities outside the tree, so that the catalog has exactly kPackages.
    while (static_cast<int>(entries.size()) < kPackages) {
      const std::string cityCode = "city" + std::to_string(cities++);
      entries.push_back(catalogEntry(cityCode, 1, true));
      made.cityCodes.push_back(cityCode);
    }
    made.json = mapc::packageCatalogJson("20150413", entries, world);
    return made;
  }();
  return catalog;
}

}  // namespace bench
