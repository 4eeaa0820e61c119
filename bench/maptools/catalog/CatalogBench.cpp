// A 5,000-package catalog with a four-level world tree (continents, countries, states,
// cities), written by mapc's catalog writer: parse time, the memory a parse takes, and
// the time of a lookup by code.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "maptools/catalog/TSTMapsObject.h"
#include "tools/mapc/compile/PackageCatalog.h"

namespace {

constexpr int kPackages = 5000;
constexpr int kContinents = 5;
constexpr int kCountriesPerContinent = 10;
constexpr int kStatesPerCountry = 4;

struct LargeCatalog {
  std::string json;
  std::vector<std::string> cityCodes;
};

mapc::CatalogEntry entry(std::string code, std::uint32_t type, bool withFiles) {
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

const LargeCatalog& largeCatalog() {
  static const LargeCatalog catalog = [] {
    LargeCatalog made;
    std::vector<mapc::CatalogEntry> entries;
    Json::Value world(Json::objectValue);
    Json::Value& continents = world["continents"] = Json::Value(Json::arrayValue);
    const int groups = kContinents * (1 + kCountriesPerContinent * (1 + kStatesPerCountry));
    const int citiesPerState =
        (kPackages - groups) / (kContinents * kCountriesPerContinent * kStatesPerCountry);
    int cities = 0;
    for (int c = 0; c < kContinents; ++c) {
      const std::string continentCode = "K" + std::to_string(c);
      entries.push_back(entry(continentCode, 2, false));
      Json::Value continent(Json::objectValue);
      continent["continentCode"] = continentCode;
      Json::Value& countries = continent["countries"] = Json::Value(Json::arrayValue);
      for (int n = 0; n < kCountriesPerContinent; ++n) {
        const std::string countryCode = continentCode + "C" + std::to_string(n);
        entries.push_back(entry(countryCode, 0, true));
        Json::Value country(Json::objectValue);
        country["countryCode"] = countryCode;
        country["cityCodes"] = Json::Value(Json::arrayValue);
        Json::Value& states = country["stateCodes"] = Json::Value(Json::arrayValue);
        for (int s = 0; s < kStatesPerCountry; ++s) {
          const std::string stateCode = countryCode + "S" + std::to_string(s);
          entries.push_back(entry(stateCode, 3, true));
          Json::Value state(Json::objectValue);
          state["stateCode"] = stateCode;
          Json::Value& cityCodes = state["cityCodes"] = Json::Value(Json::arrayValue);
          for (int i = 0; i < citiesPerState; ++i) {
            const std::string cityCode = "city" + std::to_string(cities++);
            entries.push_back(entry(cityCode, 1, true));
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
      entries.push_back(entry(cityCode, 1, true));
      made.cityCodes.push_back(cityCode);
    }
    made.json = mapc::packageCatalogJson("20150413", entries, world);
    return made;
  }();
  return catalog;
}

long peakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_ParseCatalog(benchmark::State& state) {
  const LargeCatalog& catalog = largeCatalog();
  const long rssBefore = peakRssKilobytes();
  std::size_t heldBytes = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto parsed = TSTMapsObject::convertFromJSON(catalog.json);
    heldBytes = mallinfo2().uordblks - before;
    if (parsed->packages().size() != static_cast<std::size_t>(kPackages)) {
      state.SkipWithError("the catalog lost packages");
      break;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["json_MB"] = static_cast<double>(catalog.json.size()) / (1 << 20);
  state.counters["held_after_parse_MB"] = static_cast<double>(heldBytes) / (1 << 20);
  state.counters["peak_rss_growth_MB"] =
      static_cast<double>(peakRssKilobytes() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ParseCatalog)->Unit(benchmark::kMillisecond);

void BM_PackageForCode(benchmark::State& state) {
  const LargeCatalog& catalog = largeCatalog();
  const auto parsed = TSTMapsObject::convertFromJSON(catalog.json);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parsed->packageForCode(catalog.cityCodes[next]));
    next = (next + 7919) % catalog.cityCodes.size();
  }
}
BENCHMARK(BM_PackageForCode)->Unit(benchmark::kNanosecond);

}  // namespace
